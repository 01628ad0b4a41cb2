// Injected by the host before the page's own scripts: window.hostBridge, the
// page's only way to the window and the system, and the drag-region handler.
(() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.host;
  if (!channel || window.hostBridge) return;
  // Taken now, so a page script replacing postMessage later changes nothing.
  const post = channel.postMessage.bind(channel);

  const call = (op, args) => {
    try {
      return Promise.resolve(post({ op, args: args || {} }));
    } catch (e) {
      return Promise.reject(e);
    }
  };

  const resizeHandlers = [];
  const report = typeof reportError === 'function'
    ? reportError
    : (e) => setTimeout(() => { throw e; });

  const mainWindow = Object.freeze({
    minimize: () => call('window.minimize'),
    maximize: () => call('window.maximize'),
    unmaximize: () => call('window.unmaximize'),
    isMaximized: () => call('window.isMaximized'),
    close: () => call('window.close'),
    startDragging: () => call('window.startDragging'),
    // Resolves with a function that removes the handler again.
    onResized(handler) {
      if (typeof handler !== 'function') {
        return Promise.reject(new TypeError('onResized: handler must be a function'));
      }
      resizeHandlers.push(handler);
      return Promise.resolve(() => {
        const i = resizeHandlers.indexOf(handler);
        if (i >= 0) resizeHandlers.splice(i, 1);
      });
    },
  });

  // The host puts the build's values in the slot below when it injects this
  // script: version, the maker's name and the two About addresses (empty when
  // the build has none).
  const about = Object.freeze({ ...(/*@ABOUT@*/{}) });

  const bridge = {
    about,
    window: Object.freeze({ getCurrentWindow: () => mainWindow }),
    shell: Object.freeze({ open: (url) => call('shell.open', { url }) }),
    dialog: Object.freeze({
      save: (options) => {
        const o = options || {};
        return call('dialog.save', { defaultPath: o.defaultPath, filters: o.filters });
      },
    }),
    fs: Object.freeze({ writeTextFile: (path, text) => call('fs.writeTextFile', { path, text }) }),
  };
  // Called by the host after every change of the window's size or state.
  Object.defineProperty(bridge, '__resized', {
    value: () => {
      // A copy: a handler may remove itself while the list is being run.
      for (const handler of resizeHandlers.slice()) {
        try {
          handler();
        } catch (e) {
          report(e);
        }
      }
    },
  });
  window.hostBridge = Object.freeze(bridge);

  // Only a press on the marked element itself moves the window, not one on
  // its buttons or labels. Capturing, so the page cannot swallow it first.
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || e.detail > 1) return;
    const target = e.target;
    if (target && target.hasAttribute && target.hasAttribute('data-drag-region')) {
      e.preventDefault();
      call('window.startDragging').catch(() => {});
    }
  }, true);
})();
