// SPDX-License-Identifier: MIT
// Links to pictures: the page's address holds the picture being shown as #picture=TEXT (the
// picture text of `orvane --print-picture`, URL-encoded), updated whenever a calculation
// starts; an address with #picture=TEXT starts with that picture; "Copy link" copies the
// address. A file dropped on the page opens: an Orvane image file (.ORV) is stored in drive C
// and loaded at the start as `orvane FILE` loads it, an Orvane PNG gives the picture it shows.
// The page starts anew for either. The dropped file is stored as an upload is
// (web/orvane-storage.js), under a name the program's file-name entry takes. A text that is not a picture is reported on the page by the
// program, which then shows the default picture.
'use strict';

(function () {
  const Storage = window.OrvaneStorage;  // web/orvane-storage.js
  const DRIVE_C = Storage.top + '/drive_c';
  const TYPABLE = /^[A-Za-z0-9.]{1,16}$/;  // what the program's file-name entry takes

  const hash = new URLSearchParams(location.hash.slice(1));
  if (hash.has('picture')) Module.orvanePicture = hash.get('picture');
  if (hash.has('open')) Module.orvaneOpen = hash.get('open');

  function linkMessage(text) {
    document.getElementById('link-message').textContent = text;
  }

  Module.orvaneShowingPicture = text => {
    history.replaceState(null, '', '#picture=' + encodeURIComponent(text));
  };

  document.getElementById('copy-link').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      linkMessage('Link copied.');
    } catch (e) {
      linkMessage('The browser did not let the page copy; the address bar holds the link.');
    }
  });

  // The text of a PNG's tEXt chunk "Orvane picture", or null.
  function pngPicture(bytes) {
    const signature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
    if (!signature.every((b, i) => bytes[i] === b)) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const latin1 = new TextDecoder('latin1');
    for (let at = 8; at + 12 <= bytes.length;) {
      const length = view.getUint32(at);
      const type = latin1.decode(bytes.subarray(at + 4, at + 8));
      if (type === 'IDAT' || type === 'IEND') break;
      if (type === 'tEXt') {
        const data = bytes.subarray(at + 8, at + 8 + length);
        const zero = data.indexOf(0);
        if (zero > 0 && latin1.decode(data.subarray(0, zero)) === 'Orvane picture') {
          return latin1.decode(data.subarray(zero + 1));
        }
      }
      at += 12 + length;
    }
    return null;
  }

  function startWith(fragment) {
    location.hash = fragment;
    location.reload();
  }

  async function open(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const picture = pngPicture(bytes);
    if (picture !== null) return startWith('picture=' + encodeURIComponent(picture));
    if (bytes[0] === 0x89 && bytes[1] === 0x50) {
      return linkMessage('Not opened: "' + file.name + '" is a PNG without an Orvane picture.');
    }
    // Kept under its own name where the program could type it, so that M L M finds it again,
    // and never over another file of drive C: a stored name is taken in any case, as the
    // program finds files (one that holds these very bytes is opened as it is).
    const listed = await Storage.list(DRIVE_C);
    if (!listed.ok) {
      return linkMessage('Not opened: the browser storage cannot be read (' + listed.error + ').');
    }
    const held = new Map(listed.entries.map(e => [e.name.toLowerCase(), e]));
    const same = async name => {
      const got = await Storage.read(DRIVE_C + '/' + held.get(name.toLowerCase()).name);
      const kept = got.ok && got.record ? got.record.contents : null;
      return kept !== null && kept.length === bytes.length && kept.every((b, i) => b === bytes[i]);
    };
    const own = TYPABLE.test(file.name) && !file.name.startsWith('.');
    const names = (own ? [file.name] : []).concat(
        Array.from({length: 99}, (_, i) => 'DROPPED' + (i + 1) + '.ORV'));
    let name = null;
    for (const candidate of names) {
      if (!held.has(candidate.toLowerCase())) {
        name = candidate;
        break;
      }
      if (await same(candidate)) return startWith('open=' + encodeURIComponent(
          held.get(candidate.toLowerCase()).name));
    }
    if (!name) return linkMessage('Not opened: drive C holds too many dropped files.');
    const stored = await Storage.write(DRIVE_C + '/' + name, bytes, 0o100644);
    if (!stored.ok) {
      return linkMessage('Not opened: the browser storage refused the file (' + stored.error + ').');
    }
    startWith('open=' + encodeURIComponent(name));
  }

  window.addEventListener('dragover', event => event.preventDefault());
  window.addEventListener('drop', event => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) open(file);
  });
})();
