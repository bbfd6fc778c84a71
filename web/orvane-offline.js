// SPDX-License-Identifier: MIT
// The page as an app: it registers the service worker (sw.js) that keeps the page's files for
// visits without a network and lets the browser offer to install Orvane
// (manifest.webmanifest). A page served as a file or over plain HTTP from another machine has
// no service worker and simply runs.
'use strict';

(function () {
  window.orvaneOffline = {registered: null, error: null};
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  // After the page's own files, so that keeping them costs the first start nothing.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').then(
        registration => { window.orvaneOffline.registered = registration.scope; },
        error => {
          window.orvaneOffline.error = String(error);
          console.error('Orvane: the page cannot be kept for visits without a network:', error);
        });
  });
})();
