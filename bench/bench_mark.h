// Timing mark shared by the bench build of the program and by the floor
// program it is compared with. Both print one line on standard output when
// their page is drawn and painted:
//
//   BENCH drawn <CLOCK_MONOTONIC ns> <JSON from the page>
//
// The runner takes CLOCK_MONOTONIC just before it starts the process, so the
// difference is the time from exec to the painted page, and the pipe's own
// latency does not count.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bench {

inline constexpr const char* kMarkHandler = "benchMark";

// Two animation frames after the content appears: the first callback runs
// before the frame that shows it is painted, the second one after it.
inline constexpr const char* kAfterPaint = R"JS(
  // Times are ms since the navigation started, to tell the engine's start
  // (before it) from the page's own loading and drawing (after it).
  // Where the runner's named targets are now, as window coordinates of their
  // centres (only those on screen), so it can aim real input at them.
  const benchRects = () => {
    const out = {};
    for (const [name, sel] of Object.entries(benchTargets)) {
      const t = document.querySelector(sel);
      if (!t) continue;
      const r = t.getBoundingClientRect();
      // The third field says whether it is on screen; one off screen is
      // scrolled to first.
      if (r.width && r.height)
        out[name] = [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2),
          r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth ? 1 : 0];
    }
    return out;
  };
  // `inputMs`: when the engine received the input (the event's time);
  // `frameMs`: the first animation frame, after the input's task has run
  // and before the frame that shows it is laid out and painted. `parts`:
  // what an instrumented copy of the page timed inside the change
  // (bench/change-parts.mjs), taken once.
  const benchPost = (what, inputMs) => {
    const drawnMs = performance.now();
    let frameMs;
    requestAnimationFrame(() => { frameMs = performance.now(); requestAnimationFrame(() => {
      const parts = globalThis.benchParts;
      globalThis.benchParts = undefined;
      const el = document.getElementById('content') || document.body;
      const nav = performance.getEntriesByType('navigation')[0] || {};
      const res = performance.getEntriesByType('resource');
      window.webkit.messageHandlers.benchMark.postMessage(JSON.stringify({
        // Counting the elements takes a while in a large page: only at the
        // start-up mark, not after each input.
        what, elements: el && what === 'drawn' ? el.getElementsByTagName('*').length : undefined,
        responseEndMs: Math.round(nav.responseEnd || 0),
        domInteractiveMs: Math.round(nav.domInteractive || 0),
        resources: res.length, viewport: `${innerWidth}x${innerHeight}`,
        lastResourceMs: Math.round(res.reduce((m, r) => Math.max(m, r.responseEnd), 0)),
        drawnMs: Math.round(drawnMs), paintedMs: Math.round(performance.now()),
        inputMs, frameMs, exactDrawnMs: drawnMs, exactPaintedMs: performance.now(), parts,
        gapMs: globalThis.benchTakeGap?.(), changeMs: globalThis.benchChangeMs,
        // The start-up's timeline: the page's own marks (a timed copy of the
        // page sets them), each resource's fetch and the engine's paints.
        timeline: what === 'drawn' ? {
          marks: Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, Math.round(m.startTime)])),
          resources: res.map((r) => [r.name.replace(/^.*\//, ''), Math.round(r.startTime), Math.round(r.responseEnd)]),
          paints: Object.fromEntries(performance.getEntriesByType('paint').map((m) => [m.name, Math.round(m.startTime)])),
          domContentLoadedMs: Math.round(nav.domContentLoadedEventEnd || 0),
          loads: benchLoads,
        } : undefined,
        targets: benchRects() }));
    }); });
  };
  // When each sheet, script, image and font of the page had loaded (a
  // script's load event comes after it has run), for the start-up's timeline.
  const benchLoads = {};
  document.addEventListener('load', (e) => {
    const t = e.target;
    const src = t && (t.href || t.src);
    if (src) benchLoads[`${t.tagName.toLowerCase()} ${String(src).replace(/^.*\//, '')}`] = Math.round(performance.now());
  }, true);
  document.fonts?.addEventListener?.('loadingdone', (e) => {
    for (const f of e.fontfaces) benchLoads[`font ${f.family} ${f.weight} ${f.unicodeRange.slice(0, 12)}`] = Math.round(performance.now());
  });
  // After the first mark, every click and key press (real input from the
  // runner) is followed by a mark of the frame that shows its result: the
  // handlers run in the event's own task, so two animation frames later
  // that frame has been painted.
  let benchArmed = false;
  const benchInput = (e) => {
    if (!benchArmed || (e.type === 'keydown' && (e.repeat || ['Shift', 'Control', 'Alt'].includes(e.key)))) return;
    benchPost(`input ${e.type}`, e.timeStamp);
  };
  // A scroll (the runner's wheel) ends with a mark too, for the new places.
  let benchScrolled = 0;
  addEventListener('scroll', () => {
    if (!benchArmed) return;
    clearTimeout(benchScrolled);
    benchScrolled = setTimeout(() => benchPost('scroll'), 150);
  }, { capture: true, passive: true });
  addEventListener('click', benchInput, true);
  addEventListener('keydown', benchInput, true);
)JS";

// ZORVANTA_BENCH_ALERTS=1: a message box (window.alert) does not wait for
// its OK but marks the frame after it, with the words it would show, and
// every mark carries the longest gap between two animation frames since the
// mark before it (a frozen window shows as one long gap). For what ends in
// a message and starts outside the page, such as an import whose file was
// picked in the file chooser.
inline constexpr const char* kAlertMarks = R"JS(
  let benchGap = 0;
  let benchLast = performance.now();
  const benchTick = () => {
    const t = performance.now();
    benchGap = Math.max(benchGap, t - benchLast);
    benchLast = t;
    requestAnimationFrame(benchTick);
  };
  requestAnimationFrame(benchTick);
  globalThis.benchTakeGap = () => {
    const g = Math.max(benchGap, performance.now() - benchLast);
    benchGap = 0;
    return Math.round(g);
  };
  // When a file field last took a pick (the chooser closed on it).
  addEventListener('change', (e) => {
    if (e.target && e.target.type === 'file') globalThis.benchChangeMs = performance.now();
  }, true);
  window.alert = (m) => benchPost(`alert ${String(m).slice(0, 200)}`);
)JS";

// The page of the program and of the floor alike: drawn once `#content` has
// children. render() runs to
// its end in one task, so the mutation callback sees the whole first draw.
inline constexpr const char* kWhenContentDrawn = R"JS(
  const benchObs = new MutationObserver(() => {
    const c = document.getElementById('content');
    if (c && c.firstElementChild) { benchObs.disconnect(); benchPost('drawn'); benchArmed = true; }
  });
  benchObs.observe(document, { childList: true, subtree: true });
)JS";


inline long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline void on_mark(WebKitUserContentManager*, WebKitJavascriptResult* res, gpointer) {
  long long now = monotonic_ns();
  JSCValue* v = webkit_javascript_result_get_js_value(res);
  char* text = jsc_value_to_string(v);
  std::printf("BENCH drawn %lld %s\n", now, text ? text : "{}");
  std::fflush(stdout);
  g_free(text);
}

// Installs the mark into a view's content manager; `when` is one of the two
// triggers above.
inline void install_mark(WebKitUserContentManager* ucm, const char* when) {
  g_signal_connect(ucm, "script-message-received::benchMark", G_CALLBACK(on_mark), nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, kMarkHandler);
  // ZORVANTA_BENCH_TARGETS: {"name": "CSS selector", …} (JSON is a JS
  // expression); the runner's own input, in the bench build only.
  const char* targets = std::getenv("ZORVANTA_BENCH_TARGETS");
  if (!targets || !*targets) targets = "{}";
  const char* alerts = std::getenv("ZORVANTA_BENCH_ALERTS");
  const char* alert_marks = alerts && *alerts ? kAlertMarks : "";
  char* src = g_strconcat("(() => { const benchTargets = ", targets, ";", kAfterPaint, alert_marks, when, "})();",
                          nullptr);
  WebKitUserScript* script = webkit_user_script_new(
      src, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  g_free(src);
}

// ZORVANTA_BENCH_COMPOSITING=on|off overrides the compositing policy so the
// runner can weigh both; unset keeps the program's own choice.
inline void apply_compositing_override(WebKitSettings* settings) {
  const char* c = std::getenv("ZORVANTA_BENCH_COMPOSITING");
  if (!c) return;
  if (std::strcmp(c, "on") == 0)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  else if (std::strcmp(c, "off") == 0)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// ZORVANTA_BENCH_CSS: a style sheet laid over the page's own, to weigh what a
// family of properties costs without rebuilding the page (its rules carry
// !important to win over the page's).
inline void apply_style_override(WebKitUserContentManager* ucm) {
  const char* css = std::getenv("ZORVANTA_BENCH_CSS");
  if (!css || !*css) return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      css, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(ucm, sheet);
  webkit_user_style_sheet_unref(sheet);
}

// ZORVANTA_BENCH_WINDOW=WxH: the window's first size instead of the one the
// program chooses (which fits it into the screen's work area).
inline void apply_window_override(GtkWindow* window) {
  const char* s = std::getenv("ZORVANTA_BENCH_WINDOW");
  int w = 0, h = 0;
  if (!s || std::sscanf(s, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return;
  gtk_window_resize(window, w, h);
}

}  // namespace bench
