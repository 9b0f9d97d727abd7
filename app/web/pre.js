// Runs before the program: the data folder on IndexedDB, the page's address as the command
// line, touch and sound rules of the browser.

// The data folder lives in IndexedDB (emscripten's IDBFS), loaded before main starts; the
// program copies it back after each commit (platform/storage/data_folder_sync_idbfs.cpp).
Module.preRun = (Module.preRun || []).concat(function () {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('persist');
  FS.syncfs(true, function (error) {
    if (error) console.error('data folder: IndexedDB could not be read; the game starts afresh', error);
    removeRunDependency('persist');
  });
});

// The page's parameters a player or a test may give: ?autoplay=1&seed=7&gm-url=http://...
(function () {
  var args = ['--data=/persist/ragdoll-blast'];
  var query = new URLSearchParams(window.location.search);
  ['autoplay', 'seed', 'gm-url', 'scene', 'log-level', 'frames', 'game.startLevel'].forEach(function (name) {
    if (!query.has(name)) return;
    var value = query.get(name);
    args.push(value === '' ? '--' + name : '--' + name + '=' + value);
  });
  Module.arguments = args;
})();

// No page scroll, zoom or text selection from drags on the game; the canvas takes them.
['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'].forEach(function (type) {
  document.addEventListener(type, function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });
});
