// SPDX-License-Identifier: MIT
// The canvas's size and place in the window. Where the window has room for the 640 x 480
// screen, each screen pixel is a square of a whole number of device pixels, as many as fit, and
// the square's corner sits on a device pixel: sharp at any browser zoom and on any display
// (devicePixelRatio 1.25, 1.5, 3 ...). A smaller window (a phone held upright) shows the whole
// screen scaled down to its width. Fitted again when the window, the zoom or the display
// changes, and when the key pad comes, goes or turns its page (window.orvaneFit.refit), which
// stands below the canvas or beside it. The deep view takes the room the screen has
// (window.orvaneFit.room).
'use strict';

(function () {
  const WIDTH = 640, HEIGHT = 480;
  const MARGIN = 8;  // CSS pixels around the canvas where the window has them to spare
  const canvas = document.getElementById('screen');
  // The canvas and the console's lines over it are fitted as one box.
  const box = document.getElementById('screen-box') || canvas;

  // The key pad, where there is one, stands with the screen so that both are in view as the
  // page opens: below it with both its pages where that leaves the screen most of its size (a
  // desktop, a tablet); else one page at a time, below the screen or beside it, whichever leaves
  // the screen larger (a phone held upright or on its side). The second page goes below.
  // (orvane-keypad.js, which makes them, runs after this.)
  const stage = () => document.getElementById('stage');
  const pad = () => document.querySelector('[data-fit-with]');

  // The size the screen would have in a room of `width` x `height` CSS pixels, as fit() sizes it.
  const shown = (width, height) => Math.min(width, height * WIDTH / HEIGHT);

  // The room left for the screen with the pad laid out as `layout`.
  function roomWith(layout, top) {
    pad().dataset.layout = layout;
    stage().dataset.layout = layout;
    const r = pad().getBoundingClientRect();
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight - top;
    if (layout === 'beside') return {width: width - r.width - MARGIN, height};
    return {width, height: height - r.height - MARGIN};
  }

  // The room the screen may take, the pad arranged for it.
  function room() {
    const keys = pad(), together = stage();
    const top = together ? Math.max(0, together.getBoundingClientRect().top + window.scrollY) : 0;
    const whole = {width: document.documentElement.clientWidth, height: window.innerHeight - top};
    if (!keys || !together || keys.hidden) {
      if (together) together.dataset.layout = 'none';
      return whole;
    }
    const full = roomWith('full', top);
    const best = shown(whole.width, whole.height);
    if (shown(full.width, full.height) >= 0.75 * Math.min(best, WIDTH)) return full;
    if (keys.dataset.page !== 'main') return roomWith('below', top);
    const beside = roomWith('beside', top);
    const below = roomWith('below', top);
    return shown(beside.width, beside.height) > shown(below.width, below.height)
        ? roomWith('beside', top) : below;
  }

  // The fewest CSS pixels that are a whole number of device pixels (1 at 1, 2 or 3 device
  // pixels each, 2 at 1.5, 4 at 1.25, 10 at 1.1); 1 when there is no such small number.
  function wholeStep(dpr) {
    for (let step = 1; step <= 20; ++step) {
      if (Math.abs(step * dpr - Math.round(step * dpr)) < 1e-6) return step;
    }
    return 1;
  }

  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const space = room();
    const roomWidth = Math.max(space.width, WIDTH / 8);
    const height = Math.max(space.height, HEIGHT / 8);
    let scale = 0;         // device pixels per screen pixel, when a whole number fits
    let cssWidth = 0;
    let marginTop = 0;
    const step = wholeStep(dpr);
    if (roomWidth - 2 * MARGIN >= WIDTH && height - 2 * MARGIN >= HEIGHT) {
      scale = Math.floor(Math.min((roomWidth - 2 * MARGIN) * dpr / WIDTH,
                                  (height - 2 * MARGIN) * dpr / HEIGHT));
      marginTop = step * Math.ceil(MARGIN / step);
    }
    if (scale >= 1) {
      cssWidth = WIDTH * scale / dpr;
    } else {
      scale = 0;
      cssWidth = Math.min(roomWidth, height * WIDTH / HEIGHT);
    }
    const cssHeight = cssWidth * HEIGHT / WIDTH;
    // Centred, on a whole device pixel that is a whole CSS pixel too: the browser keeps
    // positions in fractions of a CSS pixel that a third of one is not, and a corner a little
    // off the device pixel shifts some of the squares by one.
    const left = Math.max(0, step * Math.floor((roomWidth - cssWidth) / 2 / step));
    // The size is a transform of the 640 x 480 box, not a width and height: the browser keeps
    // sizes in 64ths of a CSS pixel, and 2560 device pixels at 3 each (853.33 CSS pixels) would
    // be drawn a fraction short, some squares a device pixel narrow. The margins give the
    // transformed box its room.
    const zoom = cssWidth / WIDTH;
    box.style.width = WIDTH + 'px';
    box.style.height = HEIGHT + 'px';
    box.style.transformOrigin = '0 0';
    box.style.transform = `scale(${zoom})`;
    box.style.marginLeft = left + 'px';
    box.style.marginTop = marginTop + 'px';
    box.style.marginRight = cssWidth - WIDTH + 'px';
    box.style.marginBottom = cssHeight - HEIGHT + 'px';
    window.orvaneFit.last = {dpr, width: document.documentElement.clientWidth,
                             height: window.innerHeight, scale,
                             layout: stage() ? stage().dataset.layout : 'none'};
  }

  // A change of devicePixelRatio (zoom, another display) is seen through a query of the
  // resolution it has now, asked again each time it changes.
  let resolution = null;
  function watchResolution() {
    if (resolution) resolution.removeEventListener('change', onResolution);
    resolution = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    resolution.addEventListener('change', onResolution);
  }
  function onResolution() {
    watchResolution();
    fit();
  }

  // `room` is what the deep view (orvane-view.js) fills while it runs.
  window.orvaneFit = {refit: fit, last: null, room};
  window.addEventListener('resize', fit);
  if (window.ResizeObserver) {
    // A scroll bar that comes or goes changes the width without a resize event.
    new ResizeObserver(fit).observe(document.documentElement);
    // The canvas's size in device pixels changes with the resolution too, where the browser
    // reports that (not every change of devicePixelRatio reaches the resolution query).
    try {
      new ResizeObserver(fit).observe(canvas, {box: 'device-pixel-content-box'});
    } catch (e) {
      // Browsers without device-pixel boxes have the resolution query.
    }
  }
  watchResolution();
  fit();
})();
