// The guard: the first script of every book page, served on the pages'
// origin. It takes from the page what reaches the network past the page's
// content policy (WebRTC, hints that connect ahead) in the page and in every
// same-origin frame it makes, and carries the reader's keys, place and
// outside links to the shell, which lives on another origin. The server
// calls this function with the shell's port (0 on a shelf, where the shell
// has the page's own address) and the book's Copy switch.
(function (shellPort, allowCopy) {
  'use strict';
  const shellOrigin = shellPort ? location.protocol + '//' + location.hostname + ':' + shellPort : location.origin;
  const guarded = new WeakSet();
  const hintRel = /preconnect|dns-prefetch|prefetch|prerender/i;
  const guardTag = '<script src="' + new URL(document.currentScript.src).pathname + '"></script>';

  const withGuard = (html) => (String(html).startsWith(guardTag) ? String(html) : guardTag + html);

  // WebRTC's interfaces, gone from a window before any other script sees it.
  function sealWebRtc(win) {
    for (const name of Object.getOwnPropertyNames(win)) {
      if (!/^(webkit|moz)?RTC/.test(name)) continue;
      try { delete win[name]; } catch (error) { /* kept as undefined below */ }
      try { Object.defineProperty(win, name, { value: undefined, writable: false, configurable: false }); } catch (error) { /* already sealed */ }
    }
  }

  // An element about to enter a document: a link asks nothing ahead, and a
  // frame's srcdoc starts with this guard.
  function prepare(node) {
    if (!node || node.nodeType !== 1 && node.nodeType !== 11) return;
    const elements = node.nodeType === 1 ? [node] : [];
    if (node.querySelectorAll) elements.push(...node.querySelectorAll('link[rel],iframe[srcdoc]'));
    for (const element of elements) {
      const tag = element.localName;
      if (tag === 'link' && hintRel.test(element.getAttribute('rel') || '')) element.removeAttribute('rel');
      const srcdoc = tag === 'iframe' && element.getAttribute('srcdoc');
      if (srcdoc !== null && srcdoc !== false && !srcdoc.startsWith(guardTag)) element.setAttribute('srcdoc', withGuard(srcdoc));
    }
  }

  // The windows of same-origin frames under `node` get this guard too: their
  // first empty document is reachable at once, before any page of the book.
  function settle(node) {
    if (!node || !node.querySelectorAll) return;
    const frames = node.matches && node.matches('iframe,frame,object,embed') ? [node] : [];
    frames.push(...node.querySelectorAll('iframe,frame,object,embed'));
    for (const frame of frames) {
      try { if (frame.contentWindow) install(frame.contentWindow); } catch (error) { /* another origin */ }
    }
  }

  function wrap(proto, name, before) {
    const original = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!original || typeof original.value !== 'function') return;
    Object.defineProperty(proto, name, Object.assign({}, original, {
      value: function (...args) {
        before(this, args);
        const result = original.value.apply(this, args);
        settle(this.nodeType === 9 ? this.documentElement : this.parentNode || this);
        return result;
      },
    }));
  }

  function wrapSetter(proto, name, after) {
    const original = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!original || !original.set) return;
    Object.defineProperty(proto, name, Object.assign({}, original, {
      set: function (value) { original.set.call(this, after ? after(this, value) : value); settle(this.parentNode || this); },
    }));
  }

  function wrapGetter(proto, name) {
    const original = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!original || !original.get) return;
    Object.defineProperty(proto, name, Object.assign({}, original, {
      get: function () {
        const value = original.get.call(this);
        try { if (value) install(value.defaultView || value); } catch (error) { /* another origin */ }
        return value;
      },
    }));
  }

  // Attribute writes that start a document or a connection.
  function attributeValue(element, name, value) {
    const lower = String(name).toLowerCase();
    if (lower === 'srcdoc' && element.localName === 'iframe') return withGuard(value);
    if (lower === 'rel' && element.localName === 'link' && hintRel.test(value)) return '';
    return value;
  }

  function install(win) {
    if (guarded.has(win)) return;
    guarded.add(win);
    sealWebRtc(win);
    const prepareArgs = (target, args) => args.forEach(prepare);
    for (const proto of [win.Node && win.Node.prototype]) {
      wrap(proto, 'appendChild', prepareArgs);
      wrap(proto, 'insertBefore', prepareArgs);
      wrap(proto, 'replaceChild', prepareArgs);
    }
    for (const type of ['Element', 'Document', 'DocumentFragment', 'CharacterData', 'DocumentType']) {
      const proto = win[type] && win[type].prototype;
      for (const name of ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren', 'insertAdjacentElement']) wrap(proto, name, prepareArgs);
    }
    for (const name of ['insertAdjacentHTML', 'setHTMLUnsafe']) wrap(win.Element && win.Element.prototype, name, () => {});
    for (const name of ['write', 'writeln']) wrap(win.Document && win.Document.prototype, name, () => {});
    wrap(win.Range && win.Range.prototype, 'insertNode', prepareArgs);
    wrapSetter(win.Element && win.Element.prototype, 'innerHTML');
    wrapSetter(win.Element && win.Element.prototype, 'outerHTML');
    wrapSetter(win.ShadowRoot && win.ShadowRoot.prototype, 'innerHTML');
    wrapSetter(win.HTMLIFrameElement && win.HTMLIFrameElement.prototype, 'srcdoc', (element, value) => withGuard(value));
    wrapSetter(win.HTMLLinkElement && win.HTMLLinkElement.prototype, 'rel', (element, value) => (hintRel.test(value) ? '' : value));
    for (const name of ['setAttribute', 'setAttributeNS']) {
      const original = win.Element && win.Element.prototype[name];
      if (!original) continue;
      win.Element.prototype[name] = function (...args) {
        const at = name === 'setAttribute' ? 0 : 1;
        args[at + 1] = attributeValue(this, args[at], args[at + 1]);
        return original.apply(this, args);
      };
    }
    for (const type of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement']) {
      const proto = win[type] && win[type].prototype;
      wrapGetter(proto, 'contentWindow');
      wrapGetter(proto, 'contentDocument');
    }
    const open = win.open;
    win.open = function (url, ...rest) {
      const target = url === undefined || url === '' ? null : new URL(String(url), win.location.href);
      if (target && target.origin !== location.origin && /^(https?|mailto):$/.test(target.protocol)) {
        // Only while the reader's click is fresh; the shell checks it too.
        if (navigator.userActivation && navigator.userActivation.isActive) tellShell({ type: 'open', href: target.href });
        return null;
      }
      const opened = open.call(this, url, ...rest);
      try { if (opened) install(opened); } catch (error) { /* another origin */ }
      return opened;
    };
    // Frames the parser makes, before the page's next script runs.
    new win.MutationObserver((records) => {
      for (const record of records) {
        if (record.type === 'attributes') prepare(record.target);
        for (const node of record.addedNodes || []) { prepare(node); settle(node); }
      }
    }).observe(win.document, { childList: true, subtree: true, attributes: true, attributeFilter: ['rel', 'srcdoc'] });
  }

  function tellShell(message) {
    if (window.parent !== window.top || window.parent === window) return;
    window.parent.postMessage(Object.assign({ pagewright: true }, message), shellOrigin);
  }

  install(window);
  if (window.parent !== window.top || window.parent === window) return;

  // The page's place, for the shell to keep and show.
  const place = () => ({ type: 'place', path: location.pathname + location.hash, title: document.title, scrollY: Math.round(window.scrollY) });
  let placeTimer = 0;
  addEventListener('scroll', () => { clearTimeout(placeTimer); placeTimer = setTimeout(() => tellShell(place()), 300); }, { passive: true });
  addEventListener('hashchange', () => tellShell(place()));
  addEventListener('DOMContentLoaded', () => tellShell(place()));

  // Outside links: the reader's click opens them in a new tab through the
  // shell, with whatever address the page's own handlers leave on the link.
  const preventDefault = Event.prototype.preventDefault;
  const pagePrevented = new WeakSet();
  Event.prototype.preventDefault = function () { pagePrevented.add(this); return preventDefault.call(this); };
  addEventListener('click', (event) => {
    const link = event.isTrusted && event.target.closest && event.target.closest('a[href],area[href]');
    if (!link || event.button !== 0) return;
    const href = () => new URL(link.href, location.href);
    if (href().origin === location.origin) {
      if (/^_(blank|top|parent)$/i.test(link.target)) { preventDefault.call(event); location.href = href().href; }
      return;
    }
    preventDefault.call(event);
    setTimeout(() => {
      if (!pagePrevented.has(event) && /^(https?|mailto):$/.test(href().protocol)) tellShell({ type: 'open', href: href().href });
    });
  }, true);

  // The shell's keys work with the focus in the page.
  addEventListener('keydown', (event) => {
    const combo = (event.ctrlKey ? 'Ctrl+' : '') + (event.altKey ? 'Alt+' : '') + (event.shiftKey ? 'Shift+' : '') + event.key;
    if (!/^(F3|Shift\+F3|F9|Ctrl\+Shift\+[FBTfbt]|Ctrl\+[dk]|Alt\+(ArrowLeft|ArrowRight|Home)|Ctrl\+p)$/.test(combo)) return;
    preventDefault.call(event);
    tellShell({ type: 'key', combo });
  }, true);

  // What the shell asks of the page.
  const colourStyle = document.createElement('style');
  const colours = {
    original: '',
    dark: 'html{filter:invert(1) hue-rotate(180deg);background:#fff}img,video,picture,canvas,svg image,iframe,embed,object{filter:invert(1) hue-rotate(180deg)}',
    sepia: 'html::after{content:"";position:fixed;inset:0;background:#f1e3c2;mix-blend-mode:multiply;pointer-events:none;z-index:2147483647}',
  };
  addEventListener('message', (event) => {
    if (event.origin !== shellOrigin || event.source !== window.parent || !event.data || typeof event.data !== 'object') return;
    const message = event.data;
    if (message.type === 'scroll') window.scrollTo(0, Number(message.y) || 0);
    if (message.type === 'colours') {
      colourStyle.textContent = colours[message.scheme] || '';
      if (!colourStyle.isConnected) document.documentElement.append(colourStyle);
    }
    if (message.type === 'find') markMatches(String(message.text || ''));
    if (message.type === 'print') window.print();
  });

  // Marks every match of `text` in the page and brings the first into view;
  // works whether or not the page's text can be selected.
  function markMatches(text) {
    const words = text.trim().split(/\s+/).filter(Boolean).map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    if (!words.length || !document.body) return;
    const pattern = new RegExp(words.join('|'), 'gi');
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
      acceptNode: (node) => (node.parentElement.closest('script,style,textarea,mark.pagewright-hit') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
    });
    const nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    let first = null;
    for (const node of nodes) {
      const parts = node.data.split(new RegExp('(' + pattern.source + ')', 'gi'));
      if (parts.length < 2) continue;
      const fragment = document.createDocumentFragment();
      parts.forEach((part, index) => {
        if (index % 2 === 0) { if (part) fragment.append(part); return; }
        const mark = document.createElement('mark');
        mark.className = 'pagewright-hit';
        mark.textContent = part;
        fragment.append(mark);
        first = first || mark;
      });
      node.replaceWith(fragment);
    }
    if (first) first.scrollIntoView({ block: 'center' });
    tellShell({ type: 'found', count: document.querySelectorAll('mark.pagewright-hit').length });
  }

  if (!allowCopy) {
    const stop = (event) => { preventDefault.call(event); event.stopImmediatePropagation(); };
    for (const type of ['copy', 'cut', 'selectstart', 'dragstart']) document.addEventListener(type, stop, true);
  }
})
