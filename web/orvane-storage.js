// SPDX-License-Identifier: MIT
// The drives in the browser's storage for this site (IndexedDB), one record per file, shared by
// every tab of the site. A save, an upload or a removal changes the record of that one file and
// nothing else; readers (the program's existence tests and loads, the page's download) ask the
// storage each time, so that a file another tab stored is seen at once. Each change is told to
// the other tabs (BroadcastChannel) so that their lists stay current.
//
// Every operation answers within a bounded time, with success or failure: a transaction that is
// aborted (a full disk, a quota), that fails or that does not finish in time is a failure, and one
// that has not finished by then is aborted, so that a write reported as failed never lands later.
//
// The records are those the browser's file system of Emscripten (IDBFS) kept until now (database
// "/data/orvane", store FILE_DATA, keyed by the file's path, {timestamp, mode, contents}), so that
// the files of earlier visits are still there.
//
// The locks of the program's fixed files are Web Locks (navigator.locks), tried without waiting:
// one tab at a time holds each, as one copy of the native program holds its lock file.
'use strict';

window.OrvaneStorage = (function () {
  const DB_NAME = '/data/orvane';
  const DB_VERSION = 21;
  const STORE = 'FILE_DATA';
  // The bound of one operation: a few seconds, and more for a large file at a slow disk's pace.
  const BOUND_MS = 5000;
  const BYTES_PER_MS = 20000;
  const CHANNEL = 'orvane-storage';

  const TOP = '/data/orvane';  // $XDG_DATA_HOME/orvane: the drives are TOP/drive_a .. drive_z
  const DRIVE_FOLDER = /^\/data\/orvane\/drive_[a-z]$/;
  const DRIVE_FILE = /^\/data\/orvane\/drive_[a-z]\/[^/]+$/;

  let db = null;
  // The stored files this tab's file system holds, with the timestamps they were stored with.
  const known = new Map();
  let openError = null;
  let fault = null;  // the tests' stand-in for a failing storage: 'refuse', 'abort' or 'stall'
  const listeners = [];
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL) : null;
  if (channel) channel.onmessage = e => listeners.forEach(f => f(e.data));

  // The absolute, normalised form of the program's `path`, relative to its current folder.
  function absolute(FS, path) {
    const full = path.startsWith('/') ? path : FS.cwd() + '/' + path;
    const parts = [];
    for (const part of full.split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop();
      else parts.push(part);
    }
    return '/' + parts.join('/');
  }

  function exists(FS, path) {
    try {
      return FS.isFile(FS.stat(path).mode);
    } catch (e) {
      return false;
    }
  }

  function describe(error) {
    if (!error) return 'no reason given';
    return (error.name ? error.name + ': ' : '') + (error.message || String(error));
  }

  // Runs `body(store)` in one transaction and answers {ok, value, error} within the bound: ok once
  // the transaction is complete, not ok when it fails, is aborted or takes too long (it is then
  // aborted, so that nothing of it lands).
  function transact(mode, body, bytes = 0) {
    return new Promise(resolve => {
      if (!db) return resolve({ok: false, error: openError || 'the storage is not open'});
      if (fault === 'refuse' && mode === 'readwrite') {
        return resolve({ok: false, error: 'the storage refuses (test)'});
      }
      let settled = false, tx = null, value;
      const finish = result => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        resolve(result);
      };
      const late = {ok: false, error: 'the storage did not answer in time'};
      let timer = setTimeout(() => {
        try {
          if (tx) tx.abort();
          finish(late);
        } catch (e) {
          // Committing already: its outcome is near and is the answer; failure only if it does
          // not come within another bound.
          timer = setTimeout(() => finish(late), BOUND_MS);
        }
      }, BOUND_MS + bytes / BYTES_PER_MS);
      try {
        tx = db.transaction(STORE, mode);
        tx.oncomplete = () => finish({ok: true, value});
        tx.onerror = e => finish({ok: false, error: describe(tx.error || e.target.error)});
        tx.onabort = () => finish({ok: false, error: describe(tx.error) || 'aborted'});
        const store = tx.objectStore(STORE);
        Promise.resolve(body(store, v => { value = v; })).catch(e => {
          try { tx.abort(); } catch (e2) {}
          finish({ok: false, error: describe(e)});
        });
        if (mode === 'readwrite' && fault === 'abort') tx.abort();
        if (mode === 'readwrite' && fault === 'stall') {
          // A transaction that does not end by itself (a disk that hardly moves): it is kept
          // busy until the bound aborts it.
          const busy = () => { store.count().onsuccess = busy; };
          busy();
        }
      } catch (e) {
        finish({ok: false, error: describe(e)});
      }
    });
  }

  // The keys below `prefix` with their timestamps, through the index, which holds no contents.
  async function keysUnder(prefix) {
    const found = [];
    const result = await transact('readonly', store => new Promise((resolve, reject) => {
      const r = store.index('timestamp').openKeyCursor();
      r.onsuccess = () => {
        const cursor = r.result;
        if (!cursor) return resolve();
        const key = cursor.primaryKey;
        if (typeof key === 'string' && key.startsWith(prefix) && key.length > prefix.length) {
          found.push({path: key, timestamp: cursor.key.getTime()});
        }
        cursor.continue();
      };
      r.onerror = () => reject(r.error);
    }));
    return {ok: result.ok, entries: result.ok ? found : [], error: result.error};
  }

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function tell(path) {
    const message = {path};
    if (channel) channel.postMessage(message);
    listeners.forEach(f => f(message));
  }

  return {
    // Opens the database once; {ok, error} within the bound.
    open() {
      if (db) return Promise.resolve({ok: true});
      return new Promise(resolve => {
        let settled = false;
        const finish = (ok, error) => {
          if (settled) return;
          settled = true;
          clearTimeout(timer);
          if (!ok) openError = error;
          resolve({ok, error});
        };
        const timer = setTimeout(() => finish(false, 'the storage did not answer in time'), BOUND_MS);
        try {
          if (!window.indexedDB) return finish(false, 'this browser offers no IndexedDB here');
          const r = indexedDB.open(DB_NAME, DB_VERSION);
          r.onupgradeneeded = () => {
            const store = r.result.objectStoreNames.contains(STORE)
                ? r.transaction.objectStore(STORE) : r.result.createObjectStore(STORE);
            if (!store.indexNames.contains('timestamp')) {
              store.createIndex('timestamp', 'timestamp', {unique: false});
            }
          };
          r.onsuccess = () => {
            if (settled) return r.result.close();
            db = r.result;
            // Another tab with a newer page asks for the database: let it have it.
            db.onversionchange = () => { db.close(); db = null; openError = 'a newer page took the storage'; };
            finish(true);
          };
          r.onerror = e => {
            e.preventDefault();
            finish(false, describe(r.error));
          };
          r.onblocked = () => finish(false, 'another tab holds an older storage open');
        } catch (e) {
          finish(false, describe(e));
        }
      });
    },

    openError: () => openError,
    guardsTabs: () => !!navigator.locks,
    top: TOP,

    // The files directly in folder `dir` (a path without the trailing slash): {ok, entries:
    // [{path, name, timestamp}]}. Only keys and timestamps are read, not the contents.
    async list(dir) {
      const prefix = dir + '/';
      const result = await keysUnder(prefix);
      const entries = result.entries.filter(e => !e.path.slice(prefix.length).includes('/'))
          .map(e => ({...e, name: e.path.slice(prefix.length)}));
      return {ok: result.ok, entries, error: result.error};
    },

    // Every file of every drive under `top`: {ok, entries: [{path, drive, name}]}, by drive and
    // name.
    async listDrives(top) {
      const prefix = top + '/drive_';
      const result = await keysUnder(prefix);
      const entries = [];
      for (const e of result.entries) {
        const rest = e.path.slice(prefix.length);
        if (rest[1] === '/' && rest.length > 2 && !rest.slice(2).includes('/')) {
          entries.push({path: e.path, drive: rest[0].toUpperCase(), name: rest.slice(2)});
        }
      }
      entries.sort((a, b) => (a.drive + a.name < b.drive + b.name ? -1 : a.drive + a.name > b.drive + b.name ? 1 : 0));
      return {ok: result.ok, entries, error: result.error};
    },

    // The record of `path`: {ok, record} with record null when there is none.
    async read(path) {
      const result = await transact('readonly', async (store, set) => {
        const record = await request(store.get(path));
        set(record && record.contents ? record : null);
      });
      return {ok: result.ok, record: result.ok ? result.value : null, error: result.error};
    },

    // Stores `contents` as the file `path`: {ok, timestamp}. Nothing changes when it fails.
    // Every write of a path gets a later timestamp than the one before, whichever tab wrote
    // that, so that a tab tells a changed file by its timestamp alone.
    async write(path, contents, mode) {
      let timestamp = null;
      const result = await transact('readwrite', async store => {
        const before = await request(store.get(path));
        const after = before && before.timestamp ? before.timestamp.getTime() + 1 : 0;
        timestamp = new Date(Math.max(Date.now(), after));
        store.put({timestamp, mode, contents}, path);
      }, contents.length);
      if (result.ok) tell(path);
      return {ok: result.ok, timestamp: result.ok ? timestamp.getTime() : 0, error: result.error};
    },

    // Removes the file `path` (none there is no failure): {ok}.
    async remove(path) {
      const result = await transact('readwrite', store => { store.delete(path); });
      if (result.ok) tell(path);
      return {ok: result.ok, error: result.error};
    },

    // --- The program's side: its in-memory file system (Emscripten's FS) kept in step ---------

    // Brings the drive folder `path` (the folder of the file `path` when `folderOf`) in the
    // program's file system up to date: files stored since (by any tab) are read in, files this
    // tab had from the storage and that are gone from it go. The program's own files that were
    // never stored (the spill file, temporaries) are left alone. False when the storage failed.
    async pullFolder(FS, path, folderOf) {
      let dir = absolute(FS, path);
      if (folderOf) dir = dir.slice(0, dir.lastIndexOf('/')) || '/';
      if (!DRIVE_FOLDER.test(dir)) return true;
      const listed = await this.list(dir);
      if (!listed.ok) return false;
      const stored = new Map(listed.entries.map(e => [e.path, e.timestamp]));
      for (const [file, timestamp] of stored) {
        if (known.get(file) === timestamp && exists(FS, file)) continue;
        const got = await this.read(file);
        if (!got.ok) return false;
        if (!got.record) continue;
        try {
          FS.mkdirTree(dir);
          // A new node: a stream the program has open keeps what it opened.
          if (exists(FS, file)) FS.unlink(file);
          FS.writeFile(file, got.record.contents);
          FS.chmod(file, (got.record.mode & 0o777) || 0o644);
          known.set(file, got.record.timestamp.getTime());
        } catch (e) {
          console.error('Orvane: ' + file + ' could not be read in:', e);
        }
      }
      for (const file of [...known.keys()]) {
        if (file.slice(0, file.lastIndexOf('/')) !== dir || stored.has(file)) continue;
        known.delete(file);
        try {
          if (exists(FS, file)) FS.unlink(file);
        } catch (e) {}
      }
      return true;
    },

    // Stores the program's file `from` as the file `to`, before the program renames it there.
    async storeRenamed(FS, from, to) {
      const target = absolute(FS, to);
      if (!DRIVE_FILE.test(target)) return true;
      let contents, mode;
      try {
        contents = FS.readFile(from);
        mode = FS.stat(from).mode;
      } catch (e) {
        return false;
      }
      const result = await this.write(target, contents, mode);
      if (!result.ok) {
        console.error('Orvane: the browser storage refused ' + target + ': ' + result.error);
        return false;
      }
      known.set(target, result.timestamp);
      return true;
    },

    // Removes the stored file of the program's `path`. Names with a leading dot (the program's
    // temporaries) are never stored, and are not looked for.
    async removeStored(FS, path) {
      const target = absolute(FS, path);
      if (!DRIVE_FILE.test(target) || target.slice(target.lastIndexOf('/') + 1).startsWith('.')) {
        return true;
      }
      known.delete(target);
      const result = await this.remove(target);
      return result.ok;
    },

    // Calls `f({path})` after every change this tab or another one made.
    onChange(f) { listeners.push(f); },

    // Tries the lock `name` without waiting: {release} when held, else {busy} or {error}.
    tryLock(name) {
      // Without Web Locks (a page not served over https) there is no guard between tabs; the page
      // says so, and within this tab the program's one thread needs none.
      if (!navigator.locks) return Promise.resolve({release: () => {}});
      return new Promise(resolve => {
        navigator.locks.request('orvane:' + name, {ifAvailable: true}, lock => {
          if (!lock) {
            resolve({busy: true});
            return undefined;
          }
          // Held until the program lets go of it.
          return new Promise(release => resolve({release}));
        }).catch(e => resolve({error: describe(e)}));
      });
    },

    // Hands `value` to the threaded build's program, which waits on the word at `address` of its
    // memory (src/platform/web/web_storage_threads.cpp): the value in the word after it, then the
    // word set to 1. The memory's buffer is taken now, as it may have grown since the step began.
    answer(memory, address, value) {
      const words = new Int32Array(memory.buffer);
      words[(address >> 2) + 1] = value | 0;
      Atomics.store(words, address >> 2, 1);
      Atomics.notify(words, address >> 2);
    },

    // Tests only: from now on writes are refused at once ('refuse'), their transactions are
    // aborted part-way ('abort') or never answer ('stall'); null for a sound storage again.
    setFault(mode) { fault = mode; },
  };
})();
