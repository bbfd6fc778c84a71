// SPDX-License-Identifier: MIT
// The on-screen key pad, for devices without a keyboard: every key the program uses, as
// buttons beside or under the canvas, in two pages (the keys used most, and the others) that
// stand together where there is room and one at a time on a phone (orvane-fit.js arranges them
// with the canvas). It is shown where the pointer is a finger (a phone, a tablet) or when
// the page is opened with ?keypad=1, and the "Key pad" switch shows or hides it at any time.
// Shown on its own, it goes once a real key is pressed: that device has a keyboard.
//
// Each button carries its key's name as a key script writes it (data-key="a", "<ret>", "<f1>")
// and types that key the way the keyboard does: a keydown event the program's keyboard handler
// reads like any other. Held down, it repeats as a held key does. A button that has the
// keyboard's focus types its key at Enter or Space. The "abc" button raises the device's own
// keyboard for typing file names.
'use strict';

(function () {
  const REPEAT_DELAY_MS = 500;   // a held key starts repeating after this ...
  const REPEAT_EVERY_MS = 33;    // ... then repeats about 30 times a second

  // Key script names onto the names the browser gives the keys (KeyboardEvent.key).
  const NAMED = {
    '<ret>': 'Enter', '<esc>': 'Escape', '<sp>': ' ', '<bs>': 'Backspace', '<tab>': 'Tab',
    '<up>': 'ArrowUp', '<down>': 'ArrowDown', '<left>': 'ArrowLeft', '<right>': 'ArrowRight',
    '<home>': 'Home', '<end>': 'End', '<pgup>': 'PageUp', '<pgdn>': 'PageDown',
    '<ins>': 'Insert', '<del>': 'Delete',
  };
  for (let i = 1; i <= 10; ++i) NAMED[`<f${i}>`] = 'F' + i;
  NAMED['<f12>'] = 'F12';

  // The keys used most (Return, Space, Escape, the cursor keys, the menu letters and the
  // answers to a question) form the first page, which the page keeps in view with the whole
  // screen; the others are the second page, one tap away on a phone, shown beside the first
  // where there is room. [key, label, grid area].
  const MAIN = [
    ['<esc>', 'Esc', 'esc'], ['<up>', '\u2191', 'up'], ['<bs>', '\u232B', 'bs'],
    ['<left>', '\u2190', 'left'], ['<down>', '\u2193', 'down'], ['<right>', '\u2192', 'right'],
    ['<sp>', 'Space', 'sp'], ['<ret>', '\u21B5', 'ret'],
    ...[...'amhqyn'].map(c => [c, c, 'k' + c]),
  ];
  const MOVE = [['<tab>', 'Tab'], ['<ins>', 'Ins'], ['<del>', 'Del'], ['<home>', 'Home'],
                ['<end>', 'End'], ['<pgup>', 'PgUp'], ['<pgdn>', 'PgDn']];
  const LABELS = {'<ret>': 'Return', '<bs>': 'Backspace', '<up>': 'Up', '<down>': 'Down',
                  '<left>': 'Left', '<right>': 'Right'};
  // F12 opens the deep view and leaves it.
  const FUNCTION_KEYS = Array.from({length: 10}, (_, i) => [`<f${i + 1}>`, 'F' + (i + 1)])
      .concat([['<f12>', 'F12']]);
  const CHARACTERS = [...'1234567890wertuiopsdfgjkl:zxcvb\\.'].map(c => [c, c]);

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const pad = document.createElement('div');
  pad.id = 'keypad';
  pad.setAttribute('role', 'group');
  pad.setAttribute('aria-label', 'Key pad');
  pad.dataset.fitWith = '';  // orvane-fit.js keeps the canvas and the pad in view together
  const state = {sent: 0, shown: false, auto: false};

  // Types `name` as the keyboard would, into the deep view while it runs (orvane-view.js).
  function send(name, repeat) {
    const key = NAMED[name] || name;
    ++state.sent;
    const view = document.getElementById('deep-view');
    const target = view && !view.hidden ? view : canvas;
    target.dispatchEvent(new KeyboardEvent('keydown', {key, repeat, bubbles: true, cancelable: true}));
  }

  function button(name, label, area) {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.key = name;
    b.textContent = label;
    if (LABELS[name]) b.setAttribute('aria-label', LABELS[name]);
    if (area) b.style.gridArea = area;
    let timer = 0;
    const release = () => {
      // The deep view's keys held to show something (J, O) are let go of with the button.
      const view = document.getElementById('deep-view');
      if (timer && view && !view.hidden) {
        view.dispatchEvent(new KeyboardEvent('keyup', {key: NAMED[name] || name, bubbles: true}));
      }
      clearTimeout(timer);
      timer = 0;
      b.classList.remove('down');
    };
    b.addEventListener('pointerdown', e => {
      // No focus moves to the button, no text is selected: the keys stay the program's.
      e.preventDefault();
      if (timer) return;
      b.setPointerCapture(e.pointerId);
      b.classList.add('down');
      send(name, false);
      const again = () => {
        send(name, true);
        timer = setTimeout(again, REPEAT_EVERY_MS);
      };
      timer = setTimeout(again, REPEAT_DELAY_MS);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      b.addEventListener(type, release);
    }
    b.addEventListener('contextmenu', e => e.preventDefault());  // a long press is a held key
    // A button with the keyboard's focus, pressed with Enter or Space, is a tap (the click of a
    // key has no pointer's count; a finger's key was sent at its pointerdown).
    b.addEventListener('click', e => {
      if (e.detail === 0) send(name, false);
    });
    return b;
  }

  function block(id, keys) {
    const div = document.createElement('div');
    div.className = 'keypad-block';
    div.id = id;
    for (const [name, label, area] of keys) div.appendChild(button(name, label, area));
    return div;
  }

  // The device's own keyboard, through a text field that is never shown: what it types is sent
  // on as keys. Keys it also reports as key presses (Return, Backspace, or everything on some
  // devices) reach the program directly, and are not sent twice.
  const SENTINEL = ' ';  // something to delete, so that Backspace is reported on every device
  const text = document.createElement('input');
  text.id = 'keypad-text';
  text.setAttribute('aria-hidden', 'true');
  text.tabIndex = -1;
  for (const [k, v] of [['autocomplete', 'off'], ['autocapitalize', 'off'], ['autocorrect', 'off'],
                        ['spellcheck', 'false'], ['enterkeyhint', 'done']]) text.setAttribute(k, v);
  let typedDirectly = false;
  text.addEventListener('keydown', e => {
    typedDirectly = e.key.length === 1 || e.key === 'Backspace';
    // The program takes its keys at the canvas: a key the device reports is passed on there.
    if (e.key === 'Unidentified' || e.key === 'Process') return;
    const passed = new KeyboardEvent('keydown', {key: e.key, code: e.code, location: e.location,
                                                 shiftKey: e.shiftKey, repeat: e.repeat,
                                                 bubbles: true, cancelable: true});
    canvas.dispatchEvent(passed);
    if (passed.defaultPrevented) e.preventDefault();
  });
  text.addEventListener('input', e => {
    if (!typedDirectly) {
      if (e.inputType === 'deleteContentBackward') send('<bs>', false);
      else for (const c of e.data || '') send(c === ' ' ? '<sp>' : c, false);
    }
    typedDirectly = false;
    text.value = SENTINEL;
  });
  const deviceKeys = document.createElement('button');
  deviceKeys.type = 'button';
  deviceKeys.id = 'keypad-device-keyboard';
  deviceKeys.textContent = 'abc';
  deviceKeys.setAttribute('aria-label', 'The device\'s keyboard');
  deviceKeys.addEventListener('click', () => {
    text.value = SENTINEL;
    text.focus();
  });

  // The switches between the two pages, where only one is shown at a time.
  function pageSwitch(id, label, area, page) {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = id;
    b.textContent = label;
    if (area) b.style.gridArea = area;
    b.addEventListener('pointerdown', e => e.preventDefault());  // the focus stays where it was
    b.addEventListener('click', () => showPage(page));
    return b;
  }

  const main = block('keypad-main', MAIN);
  deviceKeys.style.gridArea = 'abc';
  main.append(deviceKeys, pageSwitch('keypad-more', 'More keys', 'more', 'more'));
  const more = document.createElement('div');
  more.id = 'keypad-others';
  more.append(pageSwitch('keypad-back', 'Main keys', '', 'main'), block('keypad-move', MOVE),
              block('keypad-function', FUNCTION_KEYS), block('keypad-chars', CHARACTERS));
  pad.append(main, more, text);

  // Which page a compact pad shows (orvane-fit.js makes it compact where both pages do not fit
  // with the screen): 'main' or 'more'.
  function showPage(page) {
    pad.dataset.page = page;
    if (window.orvaneFit) window.orvaneFit.refit();
  }
  pad.dataset.page = 'main';

  const toggle = document.createElement('button');
  toggle.type = 'button';
  toggle.id = 'keypad-toggle';
  toggle.addEventListener('click', () => show(!state.shown, false));
  const bar = document.createElement('p');
  bar.id = 'keypad-bar';
  bar.appendChild(toggle);

  function show(on, auto) {
    state.shown = on;
    state.auto = on && auto;
    pad.hidden = !on;
    toggle.textContent = on ? 'Hide the key pad' : 'Key pad';
    toggle.setAttribute('aria-pressed', String(on));
    if (window.orvaneFit) window.orvaneFit.refit();
  }

  // A key of a real keyboard: a pad that came by itself is not needed here.
  window.addEventListener('keydown', e => {
    if (e.isTrusted && state.auto && e.target !== text) show(false, false);
  }, true);

  // The screen and the pad stand together, the pad beside or below the screen as orvane-fit.js
  // arranges them.
  const screenBox = document.getElementById('screen-box') || canvas;
  const stage = document.createElement('div');
  stage.id = 'stage';
  screenBox.before(stage);
  stage.append(screenBox, pad);
  stage.after(bar);
  const coarse = window.matchMedia('(pointer: coarse)');
  const asked = params.get('keypad');
  if (asked === '1') show(true, false);
  else if (asked === '0') show(false, false);
  else show(coarse.matches, true);

  window.orvaneKeypad = {
    shown: () => state.shown,
    // How many keys the pad has typed, repeats included.
    sent: () => state.sent,
    // The page a compact pad shows, 'main' or 'more'.
    showPage,
  };
})();
