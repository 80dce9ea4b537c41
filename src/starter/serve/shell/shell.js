// The reader shell's behaviour. Everything it shows comes from the server
// beside it: info (settings), toc (contents), search and the book's files.
'use strict';

const $ = (id) => document.getElementById(id);
const frame = $('page');
const bookBase = new URL('book/', location.href).pathname;
const heartbeatMs = 10000;  // the starter ends after 30 s without one (75 s when the page is hidden)
const splashMs = 2000;
let info = null;
let startPath = '';
let bookmarksKey = '';
let pendingFind = '';  // the matched words of the search hit being opened

const slashPath = (path) => (path || '').replace(/\\/g, '/');
// A contents entry may name a place in its page after "#".
function bookUrl(path) {
  const [file, ...place] = slashPath(path).split('#');
  return 'book/' + file.split('/').map(encodeURIComponent).join('/') + (place.length ? '#' + place.join('#') : '');
}
const pageOf = (path) => slashPath(path).split('#')[0].toLowerCase();

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The entry path of the page in the frame, or null outside the book.
function framePath() {
  try {
    const path = frame.contentWindow.location.pathname;
    return path.startsWith(bookBase) ? decodeURIComponent(path.slice(bookBase.length)) : null;
  } catch (error) {
    return null;
  }
}

function frameTitle() {
  try {
    return frame.contentDocument.title || '';
  } catch (error) {
    return '';
  }
}

function openPage(path) {
  frame.contentWindow.location.href = new URL(bookUrl(path), location.href).href;
}

function showBanner(text) {
  $('banner').textContent = text;
  $('banner').hidden = false;
}

// Side panel and its tabs.
const tabs = { toc: ['tabToc', 'panelToc'], search: ['tabSearch', 'panelSearch'], bookmarks: ['tabBookmarks', 'panelBookmarks'] };

function showPanel(name) {
  $('side').hidden = false;
  for (const [key, [tab, panel]] of Object.entries(tabs)) {
    $(tab).setAttribute('aria-selected', String(key === name));
    $(panel).hidden = key !== name;
  }
}

function toggleSide() {
  $('side').hidden = !$('side').hidden;
}

// Table of contents.
function tocList(nodes) {
  const list = element('ul');
  for (const node of nodes) {
    const item = element('li');
    const label = node.path ? element('a', '', node.title) : element('span', 'group', node.title);
    if (node.path) {
      label.href = bookUrl(node.path);
      label.target = 'page';
      label.dataset.path = pageOf(node.path);
    }
    if (node.children.length) {
      const group = element('details');
      group.open = true;
      const summary = element('summary');
      summary.append(label);
      group.append(summary, tocList(node.children));
      item.append(group);
    } else {
      item.append(label);
    }
    list.append(item);
  }
  return list;
}

function highlightToc(path) {
  const key = pageOf(path);
  let current = null;
  for (const link of $('panelToc').querySelectorAll('a')) {
    const isCurrent = link.dataset.path === key && !current;
    link.classList.toggle('current', isCurrent);
    if (isCurrent) current = link;
  }
  if (!current) return;
  for (let open = current.closest('details'); open; open = open.parentElement.closest('details')) open.open = true;
  current.scrollIntoView({ block: 'nearest' });
}

// Search.
async function runSearch() {
  const query = $('searchBox').value.trim();
  if (!query) return;
  showPanel('search');
  $('searchStatus').textContent = 'Searching…';
  $('searchResults').replaceChildren();
  let answer;
  try {
    answer = await (await fetch('search?q=' + encodeURIComponent(query))).json();
  } catch (error) {
    $('searchStatus').textContent = 'The search did not answer.';
    return;
  }
  if (answer.error) {
    $('searchStatus').textContent = answer.error;
    return;
  }
  const shown = answer.hits.length;
  $('searchStatus').textContent = shown === 0 ? 'No page contains “' + query + '”.'
    : shown + (answer.capped || answer.total > shown ? ' of ' + answer.total + (answer.capped ? '+' : '') : '') + (shown === 1 ? ' page' : ' pages');
  for (const hit of answer.hits) {
    const item = element('li');
    const link = element('a', hit.titleMatch ? 'titleMatch' : '', hit.title || hit.path);
    link.href = bookUrl(hit.path);
    link.target = 'page';
    const snippet = element('div', 'snippet');
    for (const part of hit.snippet) snippet.append(part.mark ? element('mark', '', part.text) : document.createTextNode(part.text));
    const marked = hit.snippet.find((part) => part.mark);
    link.addEventListener('click', () => { pendingFind = marked ? marked.text : ''; });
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
  $('suggestions').replaceChildren(...answer.suggestions.map((s) => element('option', '', s.title)));
}

// Bookmarks, kept in the browser per book.
function readBookmarks() {
  try {
    const list = JSON.parse(localStorage.getItem(bookmarksKey) || '[]');
    return Array.isArray(list) ? list : [];
  } catch (error) {
    return [];
  }
}

function writeBookmarks(list) {
  try {
    localStorage.setItem(bookmarksKey, JSON.stringify(list));
  } catch (error) {
    showBanner('The browser keeps no bookmarks here.');
  }
  showBookmarks();
}

function showBookmarks() {
  const list = readBookmarks();
  $('bookmarkStatus').hidden = list.length > 0;
  $('bookmarkList').replaceChildren(...list.map((mark, index) => {
    const item = element('li');
    const link = element('a', '', mark.title || mark.path);
    link.href = bookUrl(mark.path);
    link.target = 'page';
    const remove = element('button', '', '×');
    remove.type = 'button';
    remove.title = 'Remove this bookmark';
    remove.addEventListener('click', () => writeBookmarks(readBookmarks().filter((_, i) => i !== index)));
    item.append(link, remove);
    return item;
  }));
}

function addBookmark() {
  const path = framePath();
  if (path === null) return;
  const list = readBookmarks().filter((mark) => mark.path.toLowerCase() !== path.toLowerCase());
  list.push({ path, title: frameTitle() || path });
  writeBookmarks(list);
  showPanel('bookmarks');
}

// About dialog.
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

// Each page as it loads: title, current contents entry, outside links.
function onPageLoad() {
  const path = framePath();
  document.title = (info && info.ViewerOption.Title) || frameTitle() || 'Book';
  $('bookTitle').textContent = document.title;
  highlightToc(path);
  if (pendingFind) {
    // Selects the first match in the page, where the browser can find text.
    try { frame.contentWindow.find(pendingFind); } catch (error) { /* not supported here */ }
    pendingFind = '';
  }
  if (path !== null) history.replaceState(null, '', '?page=' + encodeURIComponent(path));
  try {
    frame.contentDocument.addEventListener('click', (event) => {
      const link = event.target.closest && event.target.closest('a[href]');
      if (link && /^(https?|mailto):/i.test(link.href) && new URL(link.href).origin !== location.origin) {
        event.preventDefault();
        window.open(link.href, '_blank', 'noopener,noreferrer');
      }
    });
  } catch (error) {
    // A page outside the book: nothing to watch.
  }
}

function heartbeat() {
  fetch('heartbeat?hidden=' + (document.hidden ? 1 : 0), { cache: 'no-store' }).then((answer) => {
    if (answer.ok) $('banner').hidden = true;
  }, () => showBanner('The book has been closed. Start it again to go on reading.'));
}

async function start() {
  showSplash();
  let toc;
  try {
    [info, toc] = await Promise.all([fetch('info').then((r) => r.json()), fetch('toc').then((r) => r.json())]);
  } catch (error) {
    showBanner('The book cannot be read.');
    return;
  }
  const title = info.ViewerOption.Title;
  $('bookTitle').textContent = title;
  document.title = title || 'Book';
  document.documentElement.classList.toggle('noprint', !info.MenuOption.Print);
  startPath = slashPath(info.SourceInfo.StartFile);
  bookmarksKey = 'pagewright.bookmarks.' + (info.AboutInfo.BookId || title);
  buildAbout(info.AboutInfo, info.Signature);
  showBookmarks();
  const showToc = info.SourceInfo.EnableToc && toc.length > 0;
  $('tabToc').hidden = !showToc;
  if (showToc) $('panelToc').append(tocList(toc));
  showPanel(showToc ? 'toc' : 'search');
  $('side').hidden = !(showToc && info.SourceInfo.ShowToc);

  const params = new URLSearchParams(location.search);
  frame.addEventListener('load', onPageLoad);
  frame.src = bookUrl(params.get('page') || startPath);
  if (params.get('q')) {
    $('searchBox').value = params.get('q');
    runSearch();
  }
  setInterval(heartbeat, heartbeatMs);
}

$('btnSide').addEventListener('click', toggleSide);
$('btnBack').addEventListener('click', () => history.back());
$('btnForward').addEventListener('click', () => history.forward());
$('btnHome').addEventListener('click', () => openPage(startPath));
$('btnBookmark').addEventListener('click', addBookmark);
$('btnAbout').addEventListener('click', () => $('about').showModal());
$('btnAboutClose').addEventListener('click', () => $('about').close());
$('tabToc').addEventListener('click', () => showPanel('toc'));
$('tabSearch').addEventListener('click', () => showPanel('search'));
$('tabBookmarks').addEventListener('click', () => showPanel('bookmarks'));
$('searchForm').addEventListener('submit', (event) => { event.preventDefault(); runSearch(); });
$('searchBox').addEventListener('input', suggest);
document.addEventListener('keydown', (event) => {
  if (event.key === 'F9') { event.preventDefault(); toggleSide(); }
});
start();
