// Injected by the host before the page's own scripts: window.hostBridge, the
// page's only way to the window and the system, and the drag-region handler.
(() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.host;
  if (!channel || window.hostBridge) return;
  // Taken now, so a page script replacing postMessage later changes nothing.
  const post = channel.postMessage.bind(channel);
  // Set by the host for this script alone. Only the top frame gets this
  // script, so a frame the page makes cannot speak for the program.
  const token = '@BRIDGE_TOKEN@';

  // No real request nests deeper than this or carries more text; a deeper
  // structure has crashed the engine's message copy before the host saw it.
  const MAX_DEPTH = 4;
  const MAX_CHARS = 32 * 1024 * 1024;
  const tooBig = (value) => {
    let chars = 0;
    const walk = (v, depth) => {
      if (typeof v === 'string') return (chars += v.length) > MAX_CHARS;
      if (v === null || typeof v !== 'object') return false;
      if (depth >= MAX_DEPTH) return true;
      for (const k of Object.keys(v)) if (walk(v[k], depth + 1)) return true;
      return false;
    };
    return walk(value, 0);
  };

  const call = (op, args) => {
    try {
      const a = args || {};
      if (tooBig(a)) return Promise.reject(new Error(`${op}: arguments too large or too deeply nested`));
      return Promise.resolve(post({ op, args: a, token }));
    } catch (e) {
      return Promise.reject(e);
    }
  };

  let epoch = 0;
  // A synchronous read of the host's store, which answers our token alone.
  const readStore = (what) => {
    const x = new XMLHttpRequest();
    x.open('GET', `/.store/${what}`, false);
    x.setRequestHeader('X-Zorvanta-Token', token);
    x.send();
    if (x.status !== 200) throw new Error(`the store did not answer (${x.status})`);
    return x.responseText;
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
    hideTooltip: () => call('window.hideTooltip'),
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
    // The page's items, kept by the host: read synchronously (the whole copy
    // at the page's first read, a value handed over later when first read),
    // written and removed (no text) through the bridge, answered once the
    // write is on disk. Each write names the copy the page was handed (its
    // epoch): the host refuses writes built on a store it has restored since.
    store: Object.freeze({
      items: () => {
        const start = JSON.parse(readStore('items'));
        epoch = start.epoch;
        return start;
      },
      item: (key) => JSON.parse(readStore(`item?key=${encodeURIComponent(key)}`)).value,
      write: (key, text) => call('store.write', { key, text, epoch }),
      // The page told the user what came of a restore: the host forgets it.
      noticeShown: () => call('store.noticeShown'),
    }),
    // The automatic backups (newest first, with the folder they are in), and
    // the restore of one: the host swaps its store and loads the page anew.
    backups: Object.freeze({
      list: () => call('backups.list').then((text) => JSON.parse(text)),
      restore: (name) => call('backups.restore', { name }),
      // A copy of the store as it is now, listed as the state before an
      // import; resolves with its name.
      beforeImport: () => call('backups.beforeImport'),
      // The value a backup holds under a key (null: none).
      read: (name, key) => call('backups.read', { name, key }),
    }),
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
