// SPDX-License-Identifier: MIT
// Chooses the build of the program the page runs, and says which it is under the canvas. The
// threaded build (orvane-mt.js) needs memory shared between threads, which browsers give only a
// cross-origin isolated page (served with Cross-Origin-Opener-Policy: same-origin and
// Cross-Origin-Embedder-Policy: require-corp); elsewhere, or with ?threads=0, the page runs the
// one-thread build (orvane.js). Runs after orvane-page.js has set up the Module.
'use strict';

(function () {
  const asked = new URLSearchParams(location.search).get('threads');
  const threads = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' &&
                  asked !== '0';
  const cores = navigator.hardwareConcurrency || 1;
  window.orvaneBuild = {threaded: threads, threads: threads ? cores : 1};

  const line = document.createElement('p');
  line.id = 'build';
  line.textContent = threads
      ? `Calculating on ${cores} thread${cores === 1 ? '' : 's'} (the threaded build).`
      : 'Calculating on one thread (the one-thread build' +
        (asked === '0' ? ').' : ': the page is not cross-origin isolated).');
  document.querySelector('main').appendChild(line);

  const script = document.createElement('script');
  script.src = threads ? 'orvane-mt.js' : 'orvane.js';
  script.async = true;
  document.body.appendChild(script);
})();
