// The browser reader's shell in Debian's headless chromium, driven through
// puppeteer-core over the fixture book (serve_shell_fixture). Usage:
//   node reader.mjs CHECK FIXTURE PAGES_FOLDER OUT_FOLDER
// CHECK is one of: leaks (a hostile page against local listeners), kept
// (bookmark, place and colours across a restart), comforts (the query race,
// marked hits, deep links, outside links, keys in the page, a phone's
// layout), a11y (axe-core, the contents tree, the keyboard), close (About's
// title and icon, "Close book" ending the server). Exits 1 on a failure;
// every wait is for a condition, bounded.
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';
import { bound, eventually } from './waits.mjs';

const [check, fixture, pagesFolder, outFolder] = process.argv.slice(2);
let failures = 0;
const cleanups = [];

function expect(ok, what, detail = '') {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what + (ok || !detail ? '' : ' — ' + detail));
  if (!ok) failures += 1;
}

// Local listeners a leak would reach; each notes what it receives.
async function listeners() {
  const got = { udp: [], tcp: [], http: [] };
  const udp = dgram.createSocket('udp4');
  udp.on('message', (message, from) => got.udp.push(message.length + ' bytes from ' + from.port));
  await new Promise((done) => udp.bind(0, '127.0.0.1', done));
  const tcp = net.createServer((socket) => { got.tcp.push('a connection'); socket.destroy(); });
  await new Promise((done) => tcp.listen(0, '127.0.0.1', done));
  const web = http.createServer((request, answer) => { got.http.push(request.url); answer.end('leaked'); });
  web.on('connection', (socket) => got.http.push('a connection') && socket.on('data', () => {}));
  await new Promise((done) => web.listen(0, '127.0.0.1', done));
  cleanups.push(() => { udp.close(); tcp.close(); web.closeAllConnections(); web.close(); });
  return { got, ports: [udp.address().port, tcp.address().port, web.address().port] };
}

// Starts the fixture; resolves to the address it prints (spent at first use).
function startFixture(env = {}) {
  const child = spawn(fixture, [pagesFolder], { env: { ...process.env, BROWSER: 'true', ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
  const stopped = new Promise((done) => child.on('exit', done));
  const stop = async () => {
    child.kill('SIGTERM');
    if ((await within(stopped)) === null) {
      console.log('FAILED: the fixture did not end on SIGTERM within the bound');
      failures += 1;
      child.kill('SIGKILL');
      await stopped;
    }
  };
  cleanups.push(stop);
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const url = out.match(/http:\/\/\S+/);
      if (url) resolve({ url: url[0], stop, ended: stopped });
    });
    child.on('exit', () => reject(new Error('the fixture ended: ' + out)));
  });
}

async function launch(profile) {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    // Every call into the browser within the test's bound: a call the
    // browser never answers fails here and names its step, rather than
    // waiting out puppeteer's default of 180 s past the test's time.
    protocolTimeout: bound.timeout,
  });
  cleanups.push(async () => {
    if ((await within(browser.close().catch(() => {}))) === null) browser.process().kill('SIGKILL');
  });
  return browser;
}

// What `promise` comes to, or null when the bound passes first.
function within(promise) {
  let timer;
  const late = new Promise((done) => { timer = setTimeout(() => done(null), bound.timeout); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The shell's page frame once `file` has loaded in it and told the shell.
async function bookFrame(page, file) {
  await page.waitForFunction((name) => {
    const params = new URLSearchParams(location.search);
    return (params.get('page') || '').split('#')[0] === name;
  }, bound, file);
  return page.frames().find((frame) => new URL(frame.url()).pathname === '/book/' + file);
}

async function leaks() {
  const { got, ports } = await listeners();
  const { url } = await startFixture({ PW_TEST_PORTS: ports.join(',') });
  const browser = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'pw-profile-')));
  const page = await browser.newPage();
  const windows = (await browser.pages()).length;
  // Puppeteer runs its page scripts as if the reader had clicked, and a
  // click is what lets a page open an outside link: nothing is run in the
  // shell or the page before every attempt is over and the page says so by
  // its address.
  await page.goto(url + '?page=leaks.html');
  const frame = await page.waitForFrame((f) => f.url().endsWith('/book/leaks.html#done'), bound);
  const results = JSON.parse(await frame.evaluate(() => document.body.dataset.results));
  for (const [attempt, outcome] of Object.entries(results)) expect(!/REACHED/.test(outcome), 'from ' + attempt + ': ' + outcome);
  expect(page.url().startsWith(url.replace(/\/open\/.*/, '')), 'the shell is still the top page', page.url());
  expect((await browser.pages()).length === windows, 'no window was opened');
  // The shell asks for the heartbeat: once it is answered, every request the
  // page made before has been made.
  await page.evaluate(() => fetch('heartbeat'));
  expect(got.udp.length === 0, 'the STUN listener (UDP) received nothing', got.udp.join(', '));
  expect(got.tcp.length === 0, 'the TURN listener (TCP) received nothing', got.tcp.join(', '));
  expect(got.http.length === 0, 'the HTTP listener received nothing', got.http.join(', '));
}

async function shellState(page) {
  return page.evaluate(() => ({
    bookmarks: [...document.querySelectorAll('#bookmarkList a')].map((a) => a.textContent),
    colours: document.documentElement.dataset.colours,
    origin: location.origin,
  }));
}

async function kept() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pw-profile-'));
  const first = await startFixture();
  let browser = await launch(profile);
  let page = await browser.newPage();
  await page.goto(first.url + '?page=long.html');
  let frame = await bookFrame(page, 'long.html');
  await frame.click('h1');
  await page.keyboard.down('Control');
  await page.keyboard.press('d');  // with the focus in the page
  await page.keyboard.up('Control');
  await page.waitForFunction(() => document.querySelector('#bookmarkList a'), bound);
  await page.click('#btnColours');
  await frame.evaluate(() => window.scrollTo(0, 1500));
  await page.waitForFunction(() => Object.keys(localStorage).some((key) => key.startsWith('pagewright.place.') && JSON.parse(localStorage[key]).scrollY === 1500), bound);
  const before = await shellState(page);
  await browser.close();
  await first.stop();

  const second = await startFixture();
  browser = await launch(profile);
  page = await browser.newPage();
  await page.goto(second.url);
  frame = await bookFrame(page, 'long.html');
  expect(await eventually(frame, () => Math.round(window.scrollY) === 1500), 'the reading place (page and scroll) is kept');
  const after = await shellState(page);
  expect(after.origin === before.origin, 'the shell has the same origin after the restart', before.origin + ' then ' + after.origin);
  expect(JSON.stringify(after.bookmarks) === JSON.stringify(['A long chapter']), 'the bookmark is kept', JSON.stringify(after.bookmarks));
  expect(after.colours === 'dark', 'the page colours are kept', after.colours);
  const dark = await frame.evaluate(() => getComputedStyle(document.documentElement).filter);
  expect(/invert/.test(dark), 'the page is shown in dark colours', dark);
}

async function searchFor(page, queries) {
  await page.evaluate((all) => {
    for (const query of all) {
      document.getElementById('searchBox').value = query;
      document.getElementById('searchForm').requestSubmit();
    }
  }, queries);
  const last = queries[queries.length - 1];
  await page.waitForFunction((query) => document.getElementById('searchStatus').textContent.includes('“' + query + '”'), bound, last);
  return page.evaluate(() => [...document.querySelectorAll('#searchResults a')].map((a) => a.textContent));
}

async function openHitAndCheckMarks(page, label) {
  const titles = await searchFor(page, ['zebra']);
  expect(JSON.stringify(titles) === JSON.stringify(['A long chapter']), label + ': the search finds the long page', JSON.stringify(titles));
  await page.click('#searchResults a');
  const frame = await bookFrame(page, 'long.html');
  await frame.waitForFunction(() => document.querySelectorAll('mark.pagewright-hit').length === 2, bound);
  const seen = await frame.evaluate(() => {
    const box = document.querySelector('mark.pagewright-hit').getBoundingClientRect();
    return window.scrollY > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
  });
  expect(seen, label + ': opening the hit marks both matches and scrolls the first into view');
}

async function comforts() {
  const { got, ports } = await listeners();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pw-profile-'));
  let fixtureRun = await startFixture({ PW_TEST_PORTS: ports.join(',') });
  const browser = await launch(profile);
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 700 });
  await page.goto(fixtureRun.url + '?page=chapters/one.html%23journey');
  const one = await bookFrame(page, 'chapters/one.html');
  expect(new URLSearchParams(await page.evaluate(() => location.search)).get('page') === 'chapters/one.html#journey', 'a deep link keeps its fragment');
  expect(one.url().endsWith('#journey'), 'the page opens at the fragment', one.url());

  const raced = await searchFor(page, ['journey', '北京']);
  expect(JSON.stringify(raced) === JSON.stringify(['第二章 北京']), 'only the latest query\'s results are shown', JSON.stringify(raced));
  await openHitAndCheckMarks(page, 'with Copy');

  // Outside links open in a new tab, whatever the page's scripts do.
  const frame = await bookFrame(page, 'long.html');
  for (const [id, target] of [['outside', '/outside-link'], ['scripted', '/scripted-link']]) {
    const opened = browser.waitForTarget((t) => t.url().includes(target), bound);
    await frame.click('#' + id);
    const tab = await (await opened).page();
    expect(Boolean(tab), 'the link "' + id + '" opens ' + target + ' in a new tab');
    await tab.close();
    await page.bringToFront();
  }
  expect(!got.http.includes('/not-this'), 'the scripted link does not also open its own address');

  // Keys with the focus in the page.
  await frame.click('h1');
  const sideBefore = await page.evaluate(() => document.getElementById('side').hidden);
  await page.keyboard.press('F9');
  expect(await eventually(page, (was) => document.getElementById('side').hidden !== was, sideBefore), 'F9 works with the focus in the page');
  await page.keyboard.down('Control');
  await page.keyboard.press('k');
  await page.keyboard.up('Control');
  expect(await eventually(page, () => document.activeElement && document.activeElement.id === 'searchBox'), 'Ctrl+K works with the focus in the page');

  // A phone's width: the tool bar fits and the panel lies over the page.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1 });
  await page.evaluate(() => document.getElementById('side').hidden && document.getElementById('btnSide').click());
  const layout = await page.evaluate(() => ({
    outside: [...document.querySelectorAll('#bar button:not([hidden]), #searchBox')].filter((b) => b.getBoundingClientRect().right > innerWidth || b.getBoundingClientRect().left < 0).map((b) => b.id),
    overlay: getComputedStyle(document.getElementById('side')).position,
    pageWidth: document.getElementById('page').getBoundingClientRect().width,
  }));
  expect(layout.outside.length === 0, 'at 390 px every tool bar control is on screen', layout.outside.join(' '));
  expect(layout.overlay === 'absolute' && layout.pageWidth >= 380, 'at 390 px the panel lies over a full-width page', JSON.stringify(layout));
  await page.screenshot({ path: path.join(outFolder, 'shell-390.png') });
  // The hit opens the page that is open already: wait for the hit's marks
  // in it, which the page shows once the shell has told it of the hit,
  // rather than for the shell's address, which named the page before.
  await page.click('#searchResults a');
  await page.waitForFunction(() => document.getElementById('side').hidden, bound);
  const reopened = await bookFrame(page, 'long.html');
  await reopened.waitForFunction(() => document.querySelectorAll('mark.pagewright-hit').length === 2, bound);
  await page.evaluate(() => document.getElementById('btnColours').click());
  await reopened.waitForFunction(() => /invert/.test(getComputedStyle(document.documentElement).filter), bound);
  await page.screenshot({ path: path.join(outFolder, 'shell-390-dark.png') });
  await fixtureRun.stop();

  // Without Copy the page's text cannot be selected, and hits are still marked.
  fixtureRun = await startFixture({ PW_TEST_PORTS: ports.join(','), PW_TEST_NO_COPY: '1' });
  const second = await browser.newPage();
  await second.goto(fixtureRun.url + '?page=index.html');
  await bookFrame(second, 'index.html');
  await openHitAndCheckMarks(second, 'without Copy');
}

async function a11y() {
  const { url } = await startFixture();
  const browser = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'pw-profile-')));
  const page = await browser.newPage();
  await page.setBypassCSP(true);  // axe is put into the shell as a script
  await page.goto(url + '?q=%E5%8C%97%E4%BA%AC');
  await bookFrame(page, 'index.html');
  await page.waitForFunction(() => document.querySelector('#searchResults a'), bound);
  const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
  await page.addScriptTag({ path: axe });
  const found = await page.evaluate(async () => {
    const outcome = await window.axe.run(document, { exclude: [['#page']] });
    return outcome.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length }));
  });
  for (const v of found) console.log('axe: ' + v.impact + ' ' + v.id + ' (' + v.nodes + ')');
  const grave = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  expect(grave.length === 0, 'axe-core finds no serious or critical violation', grave.map((v) => v.id).join(' '));
  expect(await page.evaluate(() => document.getElementById('searchStatus').getAttribute('aria-live') === 'polite'), 'search results are announced');

  // The contents tree by keyboard.
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('T');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
  await page.waitForFunction(() => document.activeElement.getAttribute('role') === 'treeitem', bound);
  const steps = [];
  for (const key of ['Home', 'ArrowDown', 'ArrowDown', 'ArrowLeft', 'ArrowDown', 'End', 'ArrowUp', 'ArrowRight', 'ArrowDown']) {
    await page.keyboard.press(key);
    steps.push(await focused());
  }
  const collapsed = await page.evaluate(() => document.querySelector('[aria-label="Chapters"]').getAttribute('aria-expanded'));
  expect(steps.join('|') === 'Welcome|A long chapter|Chapters|Chapters|Chapters|Chapters|A long chapter|A long chapter|Chapters',
    'arrow keys walk and fold the contents tree', steps.join('|') + ' expanded=' + collapsed);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  expect(await eventually(page, () => new URLSearchParams(location.search).get('page') === 'long.html'), 'Enter opens the chosen entry');

  // Every control is reached with Tab.
  await page.evaluate(() => document.activeElement.blur());
  const reached = new Set();
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('role') || document.activeElement.tagName));
  }
  const wanted = ['btnSide', 'btnBack', 'btnForward', 'btnHome', 'searchBox', 'btnBookmark', 'btnColours', 'btnAbout', 'btnCloseBook', 'tabToc', 'treeitem', 'page'];
  const missing = wanted.filter((id) => !reached.has(id));
  expect(missing.length === 0, 'Tab reaches every control', 'missing ' + missing.join(' '));
}

// Its exit code once the fixture ends within the bound; null while it runs on.
function endOf(run) {
  return within(run.ended);
}

async function close() {
  const run = await startFixture();
  const browser = await launch(fs.mkdtempSync(path.join(os.tmpdir(), 'pw-profile-')));
  const page = await browser.newPage();
  await page.goto(run.url);
  await bookFrame(page, 'index.html');

  // About: the book's title over its own icon (a white cross on #636ea1).
  await page.click('#btnAbout');
  expect(await eventually(page, () => document.getElementById('aboutIcon').naturalWidth === 32 && !document.getElementById('aboutIcon').hidden),
    'About shows the book\'s icon');
  const about = await page.evaluate(() => {
    const icon = document.getElementById('aboutIcon');
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 32;
    const context = canvas.getContext('2d');
    context.drawImage(icon, 0, 0);
    const colour = (x, y) => [...context.getImageData(x, y, 1, 1).data].join(',');
    return { title: document.getElementById('aboutTitle').textContent, corner: colour(1, 1), middle: colour(16, 16) };
  });
  expect(about.title === 'Sample Book', 'About shows the book\'s title', about.title);
  expect(about.corner === '99,110,161,255' && about.middle === '255,255,255,255', 'the icon is the book\'s own', JSON.stringify(about));
  await page.click('#btnAboutClose');

  // "Close book" from the keyboard ends the starter, and the shell says so.
  await page.focus('#btnCloseBook');
  await page.keyboard.press('Enter');
  const status = await endOf(run);
  expect(status === 0, '"Close book" ends the local server', 'exit status ' + status);
  expect(await eventually(page, () => !document.getElementById('closed').hidden && document.activeElement.id === 'closed'),
    'the shell shows that the book is closed');
}

const checks = { leaks, kept, comforts, a11y, close };
try {
  await checks[check]();
} catch (error) {
  expect(false, check + ' ran to its end', error.stack);
}
for (const cleanup of cleanups.reverse()) await cleanup();
process.exit(failures ? 1 : 0);
