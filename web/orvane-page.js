// The page around the program: the browser storage that holds the drives,
// the upload and download controls, the console lines and the page shown when the program has
// ended. Opened with ?test, it also offers the hooks the browser tests use (window.orvaneTest);
// ?clock=YYYY-MM-DD HH:MM:SS then fixes the time the program reads.
'use strict';

(function () {
  const STORAGE = '/data/orvane';           // $XDG_DATA_HOME/orvane, as the program maps drives
  const DRIVE_C = STORAGE + '/drive_c';
  const MAX_NAME = 16;                      // what the program's file-name entry takes
  const TYPABLE = /^[A-Za-z0-9.]+$/;        // the characters it takes, but for drive and path

  const canvas = document.getElementById('screen');
  const consoleLines = document.getElementById('console');
  const params = new URLSearchParams(location.search);

  function driveFiles() {
    const FS = Module.FS;
    try {
      return FS.readdir(DRIVE_C).filter(name =>
        !name.startsWith('.') && FS.isFile(FS.stat(DRIVE_C + '/' + name).mode)).sort();
    } catch (e) {
      return [];
    }
  }

  function refreshDownloads() {
    const select = document.getElementById('download-name');
    const chosen = select.value;
    select.replaceChildren(...driveFiles().map(name => new Option(name, name)));
    if (driveFiles().includes(chosen)) select.value = chosen;
  }

  function persist() {
    return new Promise(resolve => Module.FS.syncfs(false, error => resolve(error)));
  }

  function uploadMessage(text, ok) {
    const span = document.getElementById('upload-message');
    span.textContent = text;
    span.className = ok ? 'ok' : '';
  }

  async function upload(file) {
    const name = file.name;
    if (name.length > MAX_NAME || !TYPABLE.test(name) || name === '.' || name === '..') {
      uploadMessage('Not stored: "' + name + '" cannot be typed as a file name in Orvane ' +
                    '(at most ' + MAX_NAME + ' letters, digits and dots).', false);
      return;
    }
    const data = new Uint8Array(await file.arrayBuffer());
    Module.FS.mkdirTree(DRIVE_C);
    Module.FS.writeFile(DRIVE_C + '/' + name, data);
    const error = await persist();
    if (error) {
      Module.FS.unlink(DRIVE_C + '/' + name);
      uploadMessage('Not stored: the browser storage refused the file.', false);
      return;
    }
    uploadMessage('Stored as C:' + name, true);
    refreshDownloads();
  }

  function download() {
    const name = document.getElementById('download-name').value;
    if (!name) return;
    const data = Module.FS.readFile(DRIVE_C + '/' + name);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([data], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  document.getElementById('upload').addEventListener('change', event => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) upload(file);
  });
  document.getElementById('download-name').addEventListener('focus', refreshDownloads);
  document.getElementById('download').addEventListener('click', download);
  document.getElementById('restart').addEventListener('click', () => location.reload());

  // The program's end unwinds the WebAssembly stack with Emscripten's ExitStatus; when it ends
  // while resumed from a wait, that arrives here as an unhandled rejection, which is no error.
  const isExit = e => e && e.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', e => { if (isExit(e.reason)) e.preventDefault(); });
  window.addEventListener('error', e => { if (isExit(e.error)) e.preventDefault(); });

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      const FS = Module.FS;
      Module.ENV.XDG_DATA_HOME = '/data';
      FS.mkdirTree(STORAGE);
      FS.mount(FS.filesystems.IDBFS, {}, STORAGE);
      Module.addRunDependency('orvane-storage');
      FS.syncfs(true, error => {
        if (error) console.error('Orvane: the browser storage cannot be read:', error);
        FS.mkdirTree(DRIVE_C);
        FS.chdir(DRIVE_C);  // a name typed without a drive is kept in drive C too
        refreshDownloads();
        Module.removeRunDependency('orvane-storage');
      });
    }],
    print: text => console.log(text),
    printErr: text => console.error(text),
    orvaneConsole: text => {
      consoleLines.textContent += text;
      console.log(text);
    },
    orvanePersisted: refreshDownloads,
    orvaneStarted: program => {
      Module.orvaneProgram = program;
      Module.orvaneStartTime = performance.now();
    },
    orvaneEnded: code => {
      Module.orvaneExitCode = code;
      // The files stay within reach: a picture saved before the end can still be downloaded.
      canvas.hidden = true;
      document.getElementById('ended').hidden = false;
      document.getElementById('restart').focus();
    },
  };

  if (params.has('test')) {
    if (params.has('clock')) Module.orvaneFixedClock = params.get('clock');
    // Benchmarks: SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER instead of the default picture.
    if (params.has('picture')) Module.orvanePicture = params.get('picture');
    const program = () => Module.orvaneProgram;
    window.orvaneTest = {
      // The program waits for a key and none is queued: what a key script's next key waits for.
      started: () => program() !== undefined,
      idle: () => !!Module.orvaneWake,
      // performance.now() when the program first waited for a key: its first picture is done.
      firstIdle: () => Module.orvaneFirstWait,
      startTime: () => Module.orvaneStartTime,
      ended: () => Module.orvaneExitCode !== undefined,
      exitCode: () => Module.orvaneExitCode,
      calcDone: () => Module._orvane_calc_done(program()),
      bells: () => Module._orvane_bells(program()),
      // The sound's state: none before the first key, as browsers require.
      audio: () => Module.orvaneAudio ? Module.orvaneAudio.state : 'none',
      iter: () => {
        const size = Module._orvane_iter_size(program());
        if (size < 0) return null;
        return Array.from(Module.HEAPU8.subarray(Module._orvane_iter_data(program()),
                                                 Module._orvane_iter_data(program()) + size));
      },
      consoleText: () => consoleLines.textContent,
      // From now on the browser's storage refuses what the program writes.
      refuseStorage: () => { Module.orvaneStorageRefuses = true; },
      driveFiles: driveFiles,
      readDriveFile: name => Array.from(Module.FS.readFile(DRIVE_C + '/' + name)),
    };
  }
})();
