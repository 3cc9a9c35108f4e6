// Runs inside game.js before the game starts: mounts the save folder, loads what an earlier visit
// kept in the browser's IndexedDB, so main() finds the saves in place, and gives the game
// Module.saves, which copies the folder back.
//
// Every copy writes the whole folder (a few small files) in one transaction that first clears
// the store: the store holds either the old folder or the new one, and a store lost to a
// "clear site data" is simply written again. The transaction is opened and filled in the task
// that asks for it and committed at once, so a copy asked for while the page is going
// (pagehide, freeze) reaches the browser before the page does. Kept in IDBFS's own format,
// which the start-up load reads.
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
      Module.saves.refused(Module.savesUnreadable);
    } else {
      Module.saves.use(IDBFS.dbs['/save']);
    }
    removeRunDependency('saves');
  });
});

Module.saves = (function () {
  'use strict';
  var FOLDER = '/save', STORE = 'FILE_DATA', VERSION = 21;
  var db = null;
  var saves = {
    written: 0,      // copies that reached the browser's storage (each one also an
                     // "airport-saved" event on the window)
    failure: '',     // why the last copy did not, shown on the page
  };

  saves.use = function (connection) {
    db = connection;
    if (!db) return;
    // Site data cleared with the tab open, or the database deleted elsewhere: the next copy
    // opens it again.
    var lost = function () { if (db === connection) db = null; };
    db.onclose = lost;
    db.onversionchange = function () { connection.close(); lost(); };
  };

  function open(done) {
    var request;
    try {
      request = indexedDB.open(FOLDER, VERSION);
    } catch (e) {
      done(e);
      return;
    }
    request.onupgradeneeded = function () {
      var connection = request.result;
      var store = connection.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                              : connection.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
    };
    request.onsuccess = function () {
      saves.use(request.result);
      done(null);
    };
    request.onerror = function (e) {
      e.preventDefault();
      done(request.error || new Error('the browser refused to open its storage'));
    };
  }

  // Every folder and file under the save folder, as IDBFS keeps them.
  function entries() {
    var out = [], pending = [FOLDER];
    while (pending.length) {
      var folder = pending.pop();
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name, stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          pending.push(path);
          out.push([path, {timestamp: stat.mtime, mode: stat.mode}]);
        } else if (FS.isFile(stat.mode)) {
          out.push([path, {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path)}]);
        }
      });
    }
    return out;
  }

  function write(done) {
    var tx = db.transaction([STORE], 'readwrite', {durability: 'strict'});
    var store = tx.objectStore(STORE);
    store.clear();
    entries().forEach(function (e) { store.put(e[1], e[0]); });
    tx.oncomplete = function () {
      saves.written++;
      report('');
      // What is in the store now outlives the tab, even a crash of it.
      window.dispatchEvent(new CustomEvent('airport-saved', {detail: {written: saves.written}}));
      done(true, '');
    };
    tx.onabort = function () {
      var why = String(tx.error && (tx.error.message || tx.error.name) || 'the browser did not keep the copy');
      report(why);
      done(false, why);
    };
    if (tx.commit) tx.commit();
  }

  function report(why) {
    if (why && !saves.failure) console.warn('airport: progress cannot be saved in this browser: ' + why);
    saves.failure = why;
    if (Module.onSavesFailing) Module.onSavesFailing(why);
  }

  saves.refused = report;

  // Copies the folder into IndexedDB; `done(ok, why)`, if given, hears how it went.
  saves.copy = function (done) {
    done = done || function () {};
    if (Module.stopped) {  // another tab plays (web/index.html): nothing more is written from here
      done(false, 'the game plays in another tab');
      return;
    }
    if (Module.savesUnreadable) {
      done(false, 'the saves kept by this browser could not be read: ' + Module.savesUnreadable);
      return;
    }
    if (db) {
      try {
        write(done);
        return;
      } catch (e) {
        db = null;  // "The database connection is closing": open it again below
      }
    }
    open(function (err) {
      if (err) {
        var why = String(err.message || err.name || err);
        report(why);
        done(false, why);
        return;
      }
      try {
        write(done);
      } catch (e) {
        report(String(e.message || e));
        done(false, String(e.message || e));
      }
    });
  };
  return saves;
})();

// The page is going or being frozen: the game saves and the copy starts while it still can.
['pagehide', 'freeze'].forEach(function (name) {
  (name === 'freeze' ? document : window).addEventListener(name, function () {
    if (Module.calledRun && Module._airport_leaving) Module._airport_leaving();
  });
});

// The game's sound runs in a Web Audio context, which a browser starts only in answer to a
// gesture, and browsers differ in which events count: some a touchstart, others only a
// touchend or a click (and the game cancels touches, so no click follows them). Every one of
// them tries until it runs. A hidden page suspends the context, so a phone in a pocket mixes
// no silence, and a shown one resumes it (no gesture needed once it has run).
(function () {
  'use strict';
  function context() {
    return typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null;
  }
  function wake() {
    var ctx = context();
    if (!ctx || ctx.state !== 'suspended' || document.hidden || Module.stopped) return;
    var asked = ctx.resume();
    if (asked && asked.catch) asked.catch(function () {});  // not this gesture: the next one
  }
  ['touchstart', 'touchend', 'mousedown', 'click', 'keydown'].forEach(function (name) {
    window.addEventListener(name, wake, true);
  });
  document.addEventListener('visibilitychange', function () {
    var ctx = context();
    if (!ctx) return;
    if (!document.hidden) {
      wake();
    } else if (ctx.state === 'running') {
      ctx.suspend();
    }
  });
})();
