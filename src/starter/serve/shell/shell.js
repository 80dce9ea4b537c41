// The reader shell's behaviour. Everything it shows comes from the server
// beside it: info (settings), toc (contents), search, and the book's pages
// from the pages' origin, whose guard script talks to the shell by messages.
'use strict';

const $ = (id) => document.getElementById(id);
const frame = $('page');
const heartbeatMs = 10000;  // the starter ends after 30 s without one (75 s when the page is hidden)
const splashMs = 2000;
const narrowScreen = window.matchMedia('(max-width: 700px)');
const colourSchemes = ['original', 'dark', 'sepia'];
let info = null;
let pageOrigin = '';
let pageBase = '';  // on a shelf: the book's path; its pages are opaque origins there
let startPath = '';
let bookKey = '';
let current = { path: null, title: '' };  // the page in the frame, as its guard reports it
let pendingFind = '';  // the matched words of the search hit being opened
let pendingScroll = null;  // where the page being opened was left
let searchSerial = 0;
let searchAbort = null;
let hits = [];
let hitIndex = -1;
let heartbeatTimer = 0;

const slashPath = (path) => (path || '').replace(/\\/g, '/');
// A contents entry may name a place in its page after "#".
function bookUrl(path) {
  const [file, ...place] = slashPath(path).split('#');
  return pageOrigin + pageBase + '/book/' + file.split('/').map(encodeURIComponent).join('/') + (place.length ? '#' + place.join('#') : '');
}
const pageOf = (path) => slashPath(path).split('#')[0].toLowerCase();

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function openPage(path) {
  frame.contentWindow.location.href = bookUrl(path);
}

// A shelf's page has an opaque origin, which no target origin can name.
function tellPage(message) {
  frame.contentWindow.postMessage(message, pageBase ? '*' : pageOrigin);
}

function showBanner(text) {
  $('banner').textContent = text;
  $('banner').hidden = false;
}

// What the reader keeps per book, in this origin's storage (the same origin
// at every start of the book).
function kept(name, fallback) {
  try {
    const value = JSON.parse(localStorage.getItem('pagewright.' + name + '.' + bookKey));
    return value === null ? fallback : value;
  } catch (error) {
    return fallback;
  }
}

function keep(name, value) {
  try {
    localStorage.setItem('pagewright.' + name + '.' + bookKey, JSON.stringify(value));
    return true;
  } catch (error) {
    return false;
  }
}

// Side panel and its tabs.
const tabs = { toc: ['tabToc', 'panelToc'], search: ['tabSearch', 'panelSearch'], bookmarks: ['tabBookmarks', 'panelBookmarks'] };

function setSide(shown) {
  $('side').hidden = !shown;
  $('btnSide').setAttribute('aria-expanded', String(shown));
}

function showPanel(name, focus) {
  setSide(true);
  for (const [key, [tab, panel]] of Object.entries(tabs)) {
    $(tab).setAttribute('aria-selected', String(key === name));
    $(tab).tabIndex = key === name ? 0 : -1;
    $(panel).hidden = key !== name;
  }
  if (focus && name === 'toc') (tocItems().find((item) => item.tabIndex === 0) || tocItems()[0] || $('tabToc')).focus();
  if (focus && name === 'bookmarks') ($('bookmarkList').querySelector('a') || $('tabBookmarks')).focus();
}

function toggleSide() {
  setSide($('side').hidden);
}

// On a narrow screen the panel lies over the page: it goes once a page is chosen.
function afterChoice() {
  if (narrowScreen.matches) setSide(false);
}

// Table of contents: a tree (roles, aria-expanded, arrow keys).
function tocTree(nodes, role) {
  const list = element('ul');
  list.setAttribute('role', role);
  for (const node of nodes) {
    const item = element('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-label', node.title);
    item.tabIndex = -1;
    const label = element('span', node.path ? 'entry' : 'entry group', node.title);
    item.append(label);
    if (node.path) item.dataset.path = node.path;
    if (node.children.length) {
      item.setAttribute('aria-expanded', 'true');
      item.append(tocTree(node.children, 'group'));
    }
    list.append(item);
  }
  return list;
}

const tocItems = () => [...$('panelToc').querySelectorAll('[role=treeitem]')].filter((item) => !item.parentElement.closest('[aria-expanded=false]'));

function focusTocItem(item) {
  for (const other of $('panelToc').querySelectorAll('[role=treeitem]')) other.tabIndex = -1;
  item.tabIndex = 0;
  item.focus();
}

function chooseTocItem(item) {
  if (item.dataset.path) {
    openPage(item.dataset.path);
    afterChoice();
  } else if (item.hasAttribute('aria-expanded')) {
    item.setAttribute('aria-expanded', String(item.getAttribute('aria-expanded') !== 'true'));
  }
}

function onTocKey(event) {
  const item = event.target.closest('[role=treeitem]');
  if (!item) return;
  const items = tocItems();
  const at = items.indexOf(item);
  const expanded = item.getAttribute('aria-expanded');
  const moves = {
    ArrowDown: () => items[at + 1],
    ArrowUp: () => items[at - 1],
    Home: () => items[0],
    End: () => items[items.length - 1],
    ArrowRight: () => (expanded === 'false' ? (item.setAttribute('aria-expanded', 'true'), item) : expanded === 'true' ? item.querySelector('[role=treeitem]') : null),
    ArrowLeft: () => (expanded === 'true' ? (item.setAttribute('aria-expanded', 'false'), item) : item.parentElement.closest('[role=treeitem]')),
  };
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    chooseTocItem(item);
  } else if (moves[event.key]) {
    event.preventDefault();
    const next = moves[event.key]();
    if (next) focusTocItem(next);
  }
}

function highlightToc(path) {
  const key = pageOf(path);
  let found = null;
  for (const item of $('panelToc').querySelectorAll('[role=treeitem]')) {
    const isCurrent = !found && item.dataset.path !== undefined && pageOf(item.dataset.path) === key;
    item.classList.toggle('current', isCurrent);
    if (isCurrent) item.setAttribute('aria-current', 'page');
    else item.removeAttribute('aria-current');
    if (isCurrent) found = item;
  }
  if (!found) return;
  for (let group = found.parentElement.closest('[role=treeitem]'); group; group = group.parentElement.closest('[role=treeitem]')) group.setAttribute('aria-expanded', 'true');
  for (const other of $('panelToc').querySelectorAll('[role=treeitem]')) other.tabIndex = other === found ? 0 : -1;
  found.scrollIntoView({ block: 'nearest' });
}

// Search: only the answer to the latest query is shown.
async function runSearch() {
  const query = $('searchBox').value.trim();
  if (!query) return;
  const serial = ++searchSerial;
  if (searchAbort) searchAbort.abort();
  searchAbort = new AbortController();
  showPanel('search');
  $('searchStatus').textContent = 'Searching…';
  let answer;
  try {
    answer = await (await fetch('search?q=' + encodeURIComponent(query), { signal: searchAbort.signal })).json();
  } catch (error) {
    if (serial === searchSerial) $('searchStatus').textContent = 'The search did not answer.';
    return;
  }
  if (serial !== searchSerial) return;
  showResults(query, answer);
}

function showResults(query, answer) {
  $('searchResults').replaceChildren();
  hits = [];
  hitIndex = -1;
  if (answer.error) {
    $('searchStatus').textContent = answer.error;
    return;
  }
  const shown = answer.hits.length;
  $('searchStatus').textContent = shown === 0 ? 'No page contains “' + query + '”.'
    : shown + (answer.capped || answer.total > shown ? ' of ' + answer.total + (answer.capped ? '+' : '') : '') + (shown === 1 ? ' page' : ' pages') + ' for “' + query + '”';
  for (const hit of answer.hits) {
    const item = element('li');
    const link = element('a', hit.titleMatch ? 'titleMatch' : '', hit.title || hit.path);
    link.href = '?page=' + encodeURIComponent(slashPath(hit.path));
    const snippet = element('div', 'snippet');
    for (const part of hit.snippet) snippet.append(part.mark ? element('mark', '', part.text) : document.createTextNode(part.text));
    const words = [...new Set(hit.snippet.filter((part) => part.mark).map((part) => part.text))].join(' ') || query;
    const index = hits.length;
    hits.push({ path: hit.path, words, link });
    link.addEventListener('click', (event) => { event.preventDefault(); openHit(index); });
    item.append(link, snippet);
    $('searchResults').append(item);
  }
}

// Suggestions as the reader types: page titles; choosing one opens its page.
let suggested = new Map();  // title -> path
async function suggest() {
  const typed = $('searchBox').value;
  const chosen = suggested.get(typed);
  if (chosen !== undefined) { openPage(chosen); return; }
  if (!typed.trim()) return;
  let answer;
  try {
    answer = await (await fetch('suggest?q=' + encodeURIComponent(typed))).json();
  } catch (error) {
    return;
  }
  if ($('searchBox').value !== typed) return;  // the reader typed on
  suggested = new Map(answer.suggestions.map((s) => [s.title, s.path]));
  $('searchSuggestions').replaceChildren(...answer.suggestions.map((s) => element('option', '', s.title)));
}

function openHit(index) {
  if (!hits.length) return;
  hitIndex = (index + hits.length) % hits.length;
  const hit = hits[hitIndex];
  for (const [i, other] of hits.entries()) other.link.classList.toggle('current', i === hitIndex);
  pendingFind = hit.words;
  openPage(hit.path);
  afterChoice();
}

// Bookmarks, kept in the browser per book.
const readBookmarks = () => {
  const list = kept('bookmarks', []);
  return Array.isArray(list) ? list : [];
};

function writeBookmarks(list) {
  if (!keep('bookmarks', list)) showBanner('The browser keeps no bookmarks here.');
  showBookmarks();
}

function showBookmarks() {
  const list = readBookmarks();
  $('bookmarkStatus').hidden = list.length > 0;
  $('bookmarkList').replaceChildren(...list.map((mark, index) => {
    const item = element('li');
    const link = element('a', '', mark.title || mark.path);
    link.href = '?page=' + encodeURIComponent(mark.path);
    link.addEventListener('click', (event) => { event.preventDefault(); openPage(mark.path); afterChoice(); });
    const remove = element('button', '', '×');
    remove.type = 'button';
    remove.title = 'Remove this bookmark';
    remove.setAttribute('aria-label', 'Remove the bookmark ' + (mark.title || mark.path));
    remove.addEventListener('click', () => writeBookmarks(readBookmarks().filter((_, i) => i !== index)));
    item.append(link, remove);
    return item;
  }));
}

function addBookmark() {
  if (current.path === null) return;
  const list = readBookmarks().filter((mark) => mark.path.toLowerCase() !== current.path.toLowerCase());
  list.push({ path: current.path, title: current.title || current.path });
  writeBookmarks(list);
  showPanel('bookmarks');
}

// Page colours, kept per book.
function setColours(scheme) {
  const name = colourSchemes.includes(scheme) ? scheme : 'original';
  keep('colours', name);
  document.documentElement.dataset.colours = name;
  $('btnColours').setAttribute('aria-label', 'Page colours: ' + name[0].toUpperCase() + name.slice(1));
  $('btnColours').title = $('btnColours').getAttribute('aria-label');
  if (current.path !== null) tellPage({ type: 'colours', scheme: name });
}

const nextColours = () => setColours(colourSchemes[(colourSchemes.indexOf(kept('colours', 'original')) + 1) % colourSchemes.length]);

// About dialog: the book's title and icon over the author's texts.
function buildAbout(about, signature) {
  const rows = [['Author', about.Author], ['Website', about.HomePage, /:\/\//.test(about.HomePage) ? about.HomePage : 'http://' + about.HomePage],
    ['eMail', about.EMail, 'mailto:' + about.EMail], ['Copyright', about.Copyright],
    ['Build time', about.BuildTime ? new Date(about.BuildTime).toLocaleString() : ''], ['eBook ID', about.BookId],
    ['Signature', signature.Line]];
  for (const [label, value, href] of rows) {
    const cell = element('dd');
    if (value && href) {
      const link = element('a', '', value);
      link.href = href;
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      cell.append(link);
    } else {
      cell.textContent = value || '';
    }
    $('aboutFields').append(element('dt', '', label), cell);
  }
  $('aboutMisc').textContent = about.Misc || '';
}

// Splash picture: shown while the book opens, for two seconds at least,
// or until clicked.
function showSplash() {
  const shownAt = Date.now();
  let firstPage = false;
  const hide = () => { $('splash').hidden = true; };
  $('splash').addEventListener('click', hide);
  $('splashImage').addEventListener('load', () => { if (!firstPage || Date.now() - shownAt < splashMs) $('splash').hidden = false; });
  $('splashImage').src = 'splash';
  frame.addEventListener('load', () => {
    firstPage = true;
    setTimeout(hide, Math.max(0, splashMs - (Date.now() - shownAt)));
  }, { once: true });
}

// The page in the frame told where it is: title, contents, address, place.
function onPlace(message) {
  const prefix = pageBase + '/book/';
  if (typeof message.path !== 'string' || !message.path.startsWith(prefix)) return;
  const [file, ...fragment] = message.path.slice(prefix.length).split('#');
  let path;
  try {
    path = decodeURIComponent(file) + (fragment.length ? '#' + fragment.join('#') : '');
  } catch (error) {
    return;
  }
  const newPage = pageOf(path) !== pageOf(current.path || '');
  current = { path, title: String(message.title || '') };
  document.title = (info && info.ViewerOption.Title) || current.title || 'Book';
  if (newPage) highlightToc(path);
  history.replaceState(null, '', '?page=' + encodeURIComponent(path));
  if (pendingScroll && pageOf(pendingScroll.path) === pageOf(path)) tellPage({ type: 'scroll', y: pendingScroll.scrollY });
  pendingScroll = null;
  if (newPage) tellPage({ type: 'colours', scheme: kept('colours', 'original') });
  if (pendingFind) tellPage({ type: 'find', text: pendingFind });
  pendingFind = '';
  keep('place', { path, scrollY: Number(message.scrollY) || 0 });
}

const keyActions = {
  F9: toggleSide,
  'Ctrl+Shift+T': () => showPanel('toc', true),
  'Ctrl+Shift+F': () => { showPanel('search'); $('searchBox').focus(); },
  'Ctrl+k': () => $('searchBox').focus(),
  'Ctrl+Shift+B': () => showPanel('bookmarks', true),
  'Ctrl+d': addBookmark,
  F3: () => openHit(hitIndex + 1),
  'Shift+F3': () => openHit(hitIndex - 1),
  'Alt+ArrowLeft': () => history.back(),
  'Alt+ArrowRight': () => history.forward(),
  'Alt+Home': () => openPage(startPath),
  'Ctrl+p': () => printPage(),
};

function runKey(combo) {
  const action = keyActions[combo] || keyActions[combo.replace(/[a-z]$/, (c) => c.toUpperCase())];
  if (!action) return false;
  action();
  return true;
}

function printPage() {
  if (info && info.MenuOption.Print) tellPage({ type: 'print' });
  else window.print();
}

function onPageMessage(event) {
  if (event.origin !== (pageBase ? 'null' : pageOrigin) || event.source !== frame.contentWindow || !event.data || !event.data.pagewright) return;
  const message = event.data;
  if (message.type === 'place') onPlace(message);
  if (message.type === 'key') runKey(String(message.combo));
  if (message.type === 'found') $('searchStatus').textContent = message.count + (message.count === 1 ? ' match' : ' matches') + ' marked in the page.';
  // Only the reader's click opens an outside link, and only a web or mail address.
  if (message.type === 'open' && /^(https?|mailto):/i.test(message.href) && navigator.userActivation && navigator.userActivation.isActive) {
    window.open(message.href, '_blank', 'noopener,noreferrer');
  }
}

function heartbeat() {
  fetch('heartbeat?hidden=' + (document.hidden ? 1 : 0), { cache: 'no-store' }).then((answer) => {
    if (answer.ok) $('banner').hidden = true;
  }, () => showBanner('The book has been closed. Start it again to go on reading.'));
}

// "Close book": the local server ends, and the shell says so in place of the book.
async function closeBook() {
  const answer = await fetch('close', { method: 'POST', cache: 'no-store' }).catch(() => null);
  if (!answer || !answer.ok) {
    showBanner('The book could not be closed.');
    return;
  }
  clearInterval(heartbeatTimer);
  frame.src = 'about:blank';
  document.title = 'Closed: ' + document.title;
  $('closed').hidden = false;
  $('closed').focus();
}

// The icon of the book's program, where it has one, over the built-in one.
function showIcon() {
  $('aboutIcon').addEventListener('load', () => {
    $('aboutIcon').hidden = false;
    $('aboutIconDefault').remove();
  }, { once: true });
  $('aboutIcon').src = 'icon';
}

async function start() {
  showSplash();
  let toc;
  let pages;
  try {
    [info, toc, pages] = await Promise.all(['info', 'toc', 'pages'].map((route) => fetch(route).then((r) => r.json())));
  } catch (error) {
    showBanner('The book cannot be read.');
    return;
  }
  pageBase = pages.base || '';
  pageOrigin = pageBase ? location.origin : location.protocol + '//' + location.hostname + ':' + pages.port;
  $('btnCloseBook').hidden = !pages.closable;
  showIcon();
  const title = info.ViewerOption.Title;
  $('bookTitle').textContent = title;
  $('aboutTitle').textContent = title || 'About this book';
  document.title = title || 'Book';
  document.documentElement.classList.toggle('noprint', !info.MenuOption.Print);
  $('btnPrint').hidden = !info.MenuOption.Print;
  startPath = slashPath(info.SourceInfo.StartFile);
  bookKey = info.AboutInfo.BookId || title;
  setColours(kept('colours', 'original'));
  buildAbout(info.AboutInfo, info.Signature || {});
  showBookmarks();
  const showToc = info.SourceInfo.EnableToc && toc.length > 0;
  $('tabToc').hidden = !showToc;
  if (showToc) {
    $('panelToc').append(tocTree(toc, 'tree'));
    $('panelToc').firstChild.setAttribute('aria-label', 'Contents');
    const first = $('panelToc').querySelector('[role=treeitem]');
    if (first) first.tabIndex = 0;
  }
  showPanel(showToc ? 'toc' : 'search');
  setSide(showToc && info.SourceInfo.ShowToc && !narrowScreen.matches);

  const params = new URLSearchParams(location.search);
  const place = kept('place', null);
  let first = params.get('page');
  if (!first && place && typeof place.path === 'string') {
    first = place.path;
    pendingScroll = place;
  }
  frame.src = bookUrl(first || startPath);
  if (params.get('q')) {
    $('searchBox').value = params.get('q');
    runSearch();
  }
  heartbeatTimer = setInterval(heartbeat, heartbeatMs);
}

window.addEventListener('message', onPageMessage);
$('btnSide').addEventListener('click', toggleSide);
$('btnBack').addEventListener('click', () => history.back());
$('btnForward').addEventListener('click', () => history.forward());
$('btnHome').addEventListener('click', () => openPage(startPath));
$('btnBookmark').addEventListener('click', addBookmark);
$('btnColours').addEventListener('click', nextColours);
$('btnPrint').addEventListener('click', printPage);
$('btnAbout').addEventListener('click', () => $('about').showModal());
$('btnAboutClose').addEventListener('click', () => $('about').close());
$('btnCloseBook').addEventListener('click', closeBook);
for (const name of Object.keys(tabs)) $(tabs[name][0]).addEventListener('click', () => showPanel(name));
$('tabs').addEventListener('keydown', (event) => {
  const names = Object.keys(tabs).filter((name) => !$(tabs[name][0]).hidden);
  const at = names.findIndex((name) => $(tabs[name][0]) === document.activeElement);
  const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
  if (at < 0 || !step) return;
  const next = names[(at + step + names.length) % names.length];
  showPanel(next);
  $(tabs[next][0]).focus();
});
$('panelToc').addEventListener('keydown', onTocKey);
$('panelToc').addEventListener('click', (event) => {
  const item = event.target.closest('[role=treeitem]');
  if (item) { focusTocItem(item); chooseTocItem(item); }
});
$('searchForm').addEventListener('submit', (event) => { event.preventDefault(); runSearch(); });
$('searchBox').addEventListener('input', suggest);
document.addEventListener('keydown', (event) => {
  const combo = (event.ctrlKey ? 'Ctrl+' : '') + (event.altKey ? 'Alt+' : '') + (event.shiftKey ? 'Shift+' : '') + event.key;
  if (event.key === 'Escape' && narrowScreen.matches && !$('side').hidden) setSide(false);
  else if (runKey(combo)) event.preventDefault();
});
start();
