// The page around the game: its command line comes from the address
// (index.html?headless&autoplay&frames=600&seed=1 is --headless --autoplay --frames 600 --seed 1),
// its data folder lives in IndexedDB, and its sound starts with the first touch, click or key. The
// game's log reaches the console at its level, and the download shows as a bar with a percentage.
(function () {
  'use strict';
  const saveDir = '/save';
  const params = new URLSearchParams(window.location.search);
  const args = [];
  for (const [key, value] of params) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  }
  if (!params.has('data-dir')) args.push('--data-dir', saveDir);

  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const statusText = document.getElementById('text');
  const fill = document.getElementById('fill');
  if (params.has('headless')) canvas.classList.add('fixed');
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Browsers start audio suspended until a gesture; every context the game makes resumes on the
  // first one.
  const audioContexts = [];
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Base = window[name];
    if (!Base) continue;
    window[name] = class extends Base {
      constructor(...rest) {
        super(...rest);
        audioContexts.push(this);
      }
    };
  }
  const resumeAudio = () => {
    for (const c of audioContexts) if (c.state === 'suspended') c.resume();
  };
  for (const type of ['pointerdown', 'touchstart', 'mousedown', 'keydown']) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  }

  // Saves: written back to IndexedDB after every commit, one sync at a time; a commit made while
  // one runs gets another sync after it.
  let syncing = false;
  let again = false;
  let whenIdle = [];
  function persistFiles() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      if (err) console.error('brawnfire: saving to IndexedDB failed: ' + err);
      syncing = false;
      if (again) {
        again = false;
        persistFiles();
        return;
      }
      const waiting = whenIdle;
      whenIdle = [];
      for (const f of waiting) f();
    });
  }

  // The game's log lines start "[Log] ", "[Warning] ", "[Error] " ...; the lines after the first of
  // a message come alone and keep its level.
  const levels = { Log: console.log, Warning: console.warn, Error: console.error, Exception: console.error,
    Assert: console.error };
  let lastLevel = console.log;
  function logLine(text) {
    const m = /^\[(\w+)\] /.exec(text);
    if (m && levels[m[1]]) lastLevel = levels[m[1]];
    lastLevel.call(console, text);
  }

  // "Downloading data... (31500/6184989)" becomes "Downloading 1 %" and a bar; the counts may pass
  // the total when the file came compressed.
  function showStatus(text) {
    const m = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (m) {
      const percent = Math.min(100, Math.floor((100 * Number(m[1])) / Math.max(1, Number(m[2]))));
      statusText.textContent = 'Downloading ' + percent + ' %';
      fill.style.width = percent + '%';
    } else {
      statusText.textContent = text;
    }
    status.style.display = text ? 'block' : 'none';
  }

  window.Module = {
    arguments: args,
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: logLine,
    persistFiles: persistFiles,
    setStatus: showStatus,
    preRun: [
      () => {
        Module.FS.mkdir(saveDir);
        Module.FS.mount(Module.IDBFS, {}, saveDir);
        Module.addRunDependency('saves');
        Module.FS.syncfs(true, (err) => {
          if (err) console.error('brawnfire: reading saves from IndexedDB failed: ' + err);
          Module.removeRunDependency('saves');
        });
      },
    ],
    // The run is over once its last saves are in IndexedDB: then the page says so.
    onExit: (code) => {
      whenIdle.push(() => {
        window.brawnfireExit = code;
        console.log('brawnfire: exit ' + code);
      });
      persistFiles();
    },
  };
  window.addEventListener('error', (e) => console.error('brawnfire: ' + e.message));
})();
