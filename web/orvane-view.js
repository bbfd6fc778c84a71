// SPDX-License-Identifier: MIT
// The deep view's side of the page (src/platform/web/web_second_screen.h is the program's): a
// canvas of its own that takes the screen's place while the view runs, as large as the room the
// page gives the screen (orvane-fit.js), at device pixels; the mouse, the wheel and the fingers
// on it as the view's events; the address, which holds the view shown as #deep=TEXT (the deep
// text, URL-encoded) while it runs and the program's #picture= again after it; a page opened
// with #deep=TEXT, which starts in the view at that text; and the PNG that S offers as a
// download.
//
// Fingers: one pans, two pinch (the picture follows them as they move and is calculated anew
// when they are lifted, zoomed by the ratio of their distances about the point between them
// where they began), and a double tap zooms in by 4. The view's keys come from the canvas's key
// events, which the program reads itself.
'use strict';

(function () {
  const MARGIN = 8;             // CSS pixels around the view, as around the screen
  const NOTCH = {0: 100, 1: 3, 2: 1};  // a wheel notch in the units of each WheelEvent.deltaMode
  const DOUBLE_TAP_MS = 350;    // two taps within this long ...
  const DOUBLE_TAP_CSS = 24;    // ... and this near each other are a double tap
  const TAP_CSS = 10;           // a finger that moved less than this has tapped
  // ViewEvent::Kind (src/platform/second_screen.h), in its order.
  const KIND = {key: 0, keyUp: 1, wheelUp: 2, wheelDown: 3, press: 4, move: 5, release: 6,
                doubleClick: 7, rightClick: 8, pinch: 9, resize: 10};

  const screenBox = document.getElementById('screen-box');
  const view = document.createElement('canvas');
  view.id = 'deep-view';
  view.tabIndex = 0;
  view.hidden = true;
  view.width = view.height = 1;
  view.setAttribute('aria-label', 'Orvane\'s deep view: type, click, scroll or touch here');
  screenBox.after(view);

  // The page's hash as it was given: #deep=TEXT opens the view (decoded as a whole, so that a
  // '+' in a typed link stays one).
  if (location.hash.startsWith('#deep=')) {
    try {
      Module.orvaneDeep = decodeURIComponent(location.hash.slice(6));
    } catch (e) {
      Module.orvaneDeep = location.hash.slice(6);
    }
  }

  // The program's picture text, for the address once the view is left.
  const given = new URLSearchParams(location.hash.slice(1));
  let picture = given.has('picture') ? given.get('picture') : null;
  const showPicture = Module.orvaneShowingPicture;
  Module.orvaneShowingPicture = text => {
    picture = text;
    showPicture(text);
  };
  Module.orvaneShowingView = text => {
    Module.orvaneViewText = text;
    history.replaceState(null, '', '#deep=' + encodeURIComponent(text));
  };

  const started = Module.orvaneStarted;
  Module.orvaneStarted = (program, deepView) => {
    Module.orvaneDeepView = deepView;
    started(program);
  };

  let host = 0;        // the program's WebSecondScreenHost while the view runs
  let size = {width: 1, height: 1};
  let rect = null;     // the canvas's place on the page, untransformed
  const handed = [];  // with ?test: the events handed over, for the tests to read
  const send = (kind, x = 0, y = 0, scale = 1, key = 0) => {
    if (!host) return;
    if (window.orvaneTest) handed.push({kind, x, y, scale});
    Module._orvane_view_event(host, kind, key, x, y, scale);
  };

  // The view's size in device pixels: the room the screen has, less its margins.
  function measure() {
    const dpr = window.devicePixelRatio || 1;
    const room = window.orvaneFit && window.orvaneFit.room ? window.orvaneFit.room()
                                                           : {width: innerWidth, height: innerHeight};
    const width = Math.max(64, Math.floor((room.width - 2 * MARGIN) * dpr));
    const height = Math.max(64, Math.floor((room.height - 2 * MARGIN) * dpr));
    return {width, height, dpr};
  }

  // The canvas at the size measured; its size in CSS pixels is set first, so that the page
  // never holds it at its size in device pixels, which would widen the page and its room.
  function layOut(m = measure()) {
    view.style.width = m.width / m.dpr + 'px';
    view.style.height = m.height / m.dpr + 'px';
    view.style.margin = MARGIN + 'px';
    if (m.width !== view.width || m.height !== view.height) {
      view.width = m.width;
      view.height = m.height;
    }
    rect = view.getBoundingClientRect();
    if (m.width !== size.width || m.height !== size.height) {
      size = {width: m.width, height: m.height};
      send(KIND.resize, m.width, m.height);
    }
  }

  // A point of the page (client CSS pixels) as the view's device pixel.
  function at(clientX, clientY) {
    return [Math.floor((clientX - rect.left) * view.width / rect.width),
            Math.floor((clientY - rect.top) * view.height / rect.height)];
  }

  Module.orvaneViewOpen = pointer => {
    host = pointer;
    // The new host counts its events from none (web_second_screen.cpp).
    Module.orvaneViewDelivered = 0;
    Module.orvaneViewIdle = false;
    screenBox.hidden = true;
    view.hidden = false;
    const m = measure();
    size = {width: m.width, height: m.height};
    layOut(m);
    view.focus({preventScroll: true});
    return size.width * 65536 + size.height;
  };
  Module.orvaneViewClose = () => {
    host = 0;
    view.hidden = true;
    screenBox.hidden = false;
    Module.orvaneViewText = undefined;
    if (picture !== null) showPicture(picture);
    else history.replaceState(null, '', location.pathname + location.search);
    document.getElementById('screen').focus();
  };
  // What the view shows: width x height RGBA pixels.
  let context = null;
  Module.orvaneViewPresent = (rgba, width, height) => {
    if (!context) context = view.getContext('2d', {alpha: false});
    if (view.width !== width || view.height !== height) return;  // drawn for another size
    context.putImageData(new ImageData(rgba, width, height), 0, 0);
  };
  Module.orvaneViewCopy = text => {
    if (navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
  };

  // S: the view's picture as a PNG download, its deep text in the text chunk the native
  // program's PNGs carry (so that `orvane --deep FILE` opens it).
  const CRC = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = CRC[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  // The PNG with a tEXt chunk after its header chunk.
  function withText(png, keyword, text) {
    const latin1 = s => Uint8Array.from(s, ch => ch.charCodeAt(0) & 0xFF);
    const body = new Uint8Array([...latin1('tEXt'), ...latin1(keyword), 0, ...latin1(text)]);
    const chunk = new Uint8Array(body.length + 8);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, body.length - 4);
    chunk.set(body, 4);
    view.setUint32(body.length + 4, crc32(body));
    const headerEnd = 8 + 12 + new DataView(png.buffer, png.byteOffset).getUint32(8);
    const out = new Uint8Array(png.length + chunk.length);
    out.set(png.subarray(0, headerEnd));
    out.set(chunk, headerEnd);
    out.set(png.subarray(headerEnd), headerEnd + chunk.length);
    return out;
  }
  Module.orvaneViewOfferPng = (rgba, width, height, name, keyword, text) => {
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    picture.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    picture.toBlob(async blob => {
      if (!blob) return;
      const png = withText(new Uint8Array(await blob.arrayBuffer()), keyword, text);
      if (window.orvaneTest) Module.orvaneViewOffered = {name, png};
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([png], {type: 'image/png'}));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  };

  window.addEventListener('resize', () => { if (host) layOut(); });

  view.addEventListener('paste', e => {
    if (!host) return;
    e.preventDefault();
    const text = e.clipboardData ? e.clipboardData.getData('text') : '';
    const bytes = Module.lengthBytesUTF8(text) + 1, copy = Module._malloc(bytes);
    if (!copy) return;
    Module.stringToUTF8(text, copy, bytes);
    Module._orvane_view_paste(host, copy);
    Module._free(copy);
  });

  // --- The mouse -------------------------------------------------------------------------------

  // Moves are handed over once a frame at most, the last one of the frame: each redraws.
  let move = null;
  function queueMove(x, y) {
    if (!move) requestAnimationFrame(() => {
      const m = move;
      move = null;
      if (m) send(KIND.move, m[0], m[1]);
    });
    move = [x, y];
  }
  function flushMove() {
    if (move) send(KIND.move, move[0], move[1]);
    move = null;
  }

  let mouseHeld = false;
  view.addEventListener('mousedown', e => {
    view.focus();
    const [x, y] = at(e.clientX, e.clientY);
    if (e.button === 0) {
      mouseHeld = true;
      send(KIND.press, x, y);
    } else if (e.button === 2) {
      send(KIND.rightClick, x, y);
    }
    e.preventDefault();
  });
  window.addEventListener('mousemove', e => {
    if (!host || (!mouseHeld && e.target !== view)) return;
    queueMove(...at(e.clientX, e.clientY));
  });
  window.addEventListener('mouseup', e => {
    if (!host || e.button !== 0 || !mouseHeld) return;
    mouseHeld = false;
    flushMove();
    send(KIND.release, ...at(e.clientX, e.clientY));
  });
  view.addEventListener('dblclick', e => {
    send(KIND.doubleClick, ...at(e.clientX, e.clientY));
    e.preventDefault();
  });
  view.addEventListener('contextmenu', e => e.preventDefault());
  // A wheel that turns smoothly (a touchpad) gives many small steps: a notch is handed over
  // once they add up to one.
  let wheel = 0;
  view.addEventListener('wheel', e => {
    e.preventDefault();
    wheel += e.deltaY / (NOTCH[e.deltaMode] || 100);
    const [x, y] = at(e.clientX, e.clientY);
    for (; wheel <= -1; wheel += 1) send(KIND.wheelUp, x, y);
    for (; wheel >= 1; wheel -= 1) send(KIND.wheelDown, x, y);
  }, {passive: false});

  // --- Fingers ---------------------------------------------------------------------------------

  // The gesture under way: one finger panning, or two pinching.
  let pan = null;    // {id, x0, y0, x, y}: client CSS pixels
  let pinch = null;  // {a, b, d0, m0, m}: the fingers' ids, their first distance and middle
  let lastTap = null;
  const finger = (list, id) => Array.from(list).find(t => t.identifier === id);
  const middle = (p, q) => [(p.clientX + q.clientX) / 2, (p.clientY + q.clientY) / 2];
  const apart = (p, q) => Math.hypot(p.clientX - q.clientX, p.clientY - q.clientY);

  function preview(scale, from, to) {
    // The picture as the fingers hold it, until the view has calculated it.
    view.style.transformOrigin = `${from[0] - rect.left}px ${from[1] - rect.top}px`;
    view.style.transform =
        `translate(${to[0] - from[0]}px, ${to[1] - from[1]}px) scale(${scale})`;
  }

  function pressPan() {
    if (pan.pressed) return;
    pan.pressed = true;
    send(KIND.press, ...at(pan.x0, pan.y0));
  }

  view.addEventListener('touchstart', e => {
    e.preventDefault();  // no mouse events after the touch, no scrolling or zooming the page
    if (!host) return;
    const touches = e.touches;
    if (touches.length === 1 && !pinch) {
      // Pressed once it moves or is lifted: a second finger that comes first makes it a pinch.
      const t = touches[0];
      pan = {id: t.identifier, x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY,
             pressed: false};
    } else if (touches.length >= 2 && !pinch) {
      if (pan && pan.pressed) {
        // The pan so far is kept; the pinch starts from there.
        send(KIND.release, ...at(pan.x, pan.y));
      }
      pan = null;
      const [p, q] = [touches[0], touches[1]];
      const m0 = middle(p, q);
      pinch = {a: p.identifier, b: q.identifier, d0: Math.max(1, apart(p, q)), m0, m: m0, d: 0};
      pinch.d = pinch.d0;
    }
  }, {passive: false});

  view.addEventListener('touchmove', e => {
    e.preventDefault();
    if (!host) return;
    if (pinch) {
      const p = finger(e.touches, pinch.a), q = finger(e.touches, pinch.b);
      if (!p || !q) return;
      pinch.d = Math.max(1, apart(p, q));
      pinch.m = middle(p, q);
      preview(pinch.d / pinch.d0, pinch.m0, pinch.m);
    } else if (pan) {
      const t = finger(e.touches, pan.id);
      if (!t) return;
      pressPan();
      pan.x = t.clientX, pan.y = t.clientY;
      queueMove(...at(t.clientX, t.clientY));
    }
  }, {passive: false});

  function touchEnd(e) {
    e.preventDefault();
    if (!host) return;
    if (pinch) {
      if (finger(e.touches, pinch.a) && finger(e.touches, pinch.b)) return;
      const scale = pinch.d / pinch.d0;
      const [x0, y0] = at(...pinch.m0), [x1, y1] = at(...pinch.m);
      view.style.transform = '';
      send(KIND.pinch, x0, y0, scale);
      // Fingers that moved together as they pinched moved the picture too.
      if (Math.abs(x1 - x0) > 2 || Math.abs(y1 - y0) > 2) {
        send(KIND.press, x0, y0);
        send(KIND.move, x1, y1);
        send(KIND.release, x1, y1);
      }
      pinch = null;
      lastTap = null;
      return;
    }
    if (!pan || finger(e.touches, pan.id)) return;
    pressPan();
    flushMove();
    const [x, y] = at(pan.x, pan.y);
    send(KIND.release, x, y);
    const tapped = Math.hypot(pan.x - pan.x0, pan.y - pan.y0) < TAP_CSS;
    const now = performance.now();
    if (tapped && lastTap && now - lastTap.time < DOUBLE_TAP_MS &&
        Math.hypot(pan.x - lastTap.x, pan.y - lastTap.y) < DOUBLE_TAP_CSS) {
      send(KIND.doubleClick, ...at(lastTap.x, lastTap.y));
      lastTap = null;
    } else {
      lastTap = tapped ? {time: now, x: pan.x, y: pan.y} : null;
    }
    pan = null;
  }
  view.addEventListener('touchend', touchEnd, {passive: false});
  view.addEventListener('touchcancel', touchEnd, {passive: false});

  // --- Tests -----------------------------------------------------------------------------------

  if (window.orvaneTest) {
    const deepView = () => Module.orvaneDeepView;
    // The page waits for input with none queued: the program for a key, or the view for its
    // next event (its picture done).
    const programIdle = window.orvaneTest.idle;
    Object.assign(window.orvaneTest, {
      idle: () => host ? !!Module.orvaneViewIdle : programIdle(),
      // Whether the view runs, whether it waits for an event with none queued, its size and text.
      view: () => ({open: host !== 0, idle: host !== 0 && !!Module.orvaneViewIdle,
                    width: view.width, height: view.height, text: Module.orvaneViewText,
                    rect: host ? view.getBoundingClientRect().toJSON() : null,
                    dpr: window.devicePixelRatio || 1}),
      // The counts of the view's last full picture, rows from the top; null before one.
      viewCounts: () => {
        if (!Module._orvane_view_counts(deepView())) return null;
        const counts = Module.orvaneViewCounts;
        Module.orvaneViewCounts = null;
        return Array.from(counts);
      },
      // The last PNG offered (S): its name and bytes; null before one.
      offeredPng: () => Module.orvaneViewOffered
          ? {name: Module.orvaneViewOffered.name, png: Array.from(Module.orvaneViewOffered.png)}
          : null,
      // The pointer's and fingers' events handed over since the last call, as {kind, x, y,
      // scale} with the kind's name.
      viewEvents: () => handed.splice(0).map(e => ({
        ...e, kind: Object.keys(KIND).find(k => KIND[k] === e.kind)})),
    });
  }
})();
