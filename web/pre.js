// Runs inside game.js before the game starts: mounts the save folder on the browser's
// IndexedDB and loads what an earlier visit kept there, so main() finds the saves in place.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('saves');
  FS.syncfs(true, function (err) {
    if (err) {
      // Copying the (empty) folder back would write over saves that are there but unreadable
      // now; the game plays, and every save says it failed, until a reload reads them.
      Module.savesUnreadable = String(err.message || err.code || err);
      console.error('airport: cannot read the saves kept by this browser: ' + Module.savesUnreadable);
    }
    removeRunDependency('saves');
  });
});
