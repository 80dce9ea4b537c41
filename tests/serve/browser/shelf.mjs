// The shelf (`pwbook serve`) in Debian's headless chromium, driven through
// puppeteer-core: the catalogue at a desktop's and a phone's width, its
// filter and search across books, a book's shell talking to its sandboxed
// page, and a page trying to reach the catalogue's and another book's
// storage. Usage: node shelf.mjs PWBOOK SHELF_FOLDER OUT_FOLDER
// Exits 1 on a failure; every wait is for a condition, bounded.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { bound, eventually } from './waits.mjs';

const [pwbook, shelfFolder, outFolder] = process.argv.slice(2);
let failures = 0;
const cleanups = [];

function expect(ok, what, detail = '') {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what + (ok || !detail ? '' : ' — ' + detail));
  if (!ok) failures += 1;
}

// Starts the shelf on a free port; resolves to the address it prints.
function startShelf() {
  const child = spawn(pwbook, ['serve', shelfFolder, '--listen', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const stopped = new Promise((done) => child.on('exit', done));
  cleanups.push(async () => { child.kill('SIGTERM'); await stopped; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const url = out.match(/http:\/\/\S+\//);
      if (url) resolve(url[0]);
    });
    child.on('exit', () => reject(new Error('the shelf ended: ' + out)));
  });
}

async function catalogue(browser, base) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(base);
  const counts = await page.evaluate(() => ({
    served: document.querySelectorAll('#books .book:not(.damaged)').length,
    damaged: document.querySelectorAll('#books .book.damaged').length,
  }));
  expect(counts.served === 2 && counts.damaged === 2, 'the catalogue lists two books and two files not served', JSON.stringify(counts));
  await page.screenshot({ path: path.join(outFolder, 'catalogue-1280.png') });

  await page.type('#filter', 'windows');
  expect(await eventually(page, () => [...document.querySelectorAll('#books .book')].filter((book) => !book.hidden).length === 1),
    'typing filters the books');
  await page.click('#filter', { clickCount: 3 });
  await page.type('#filter', 'tomato');
  await page.keyboard.press('Enter');
  expect(await eventually(page, () => {
    const names = [...document.querySelectorAll('#hitList .book-name')].map((name) => name.textContent);
    return names.includes('Kitchen Garden') && names.includes('Garden for Windows');
  }), 'Enter searches every book and names each hit\'s book');

  await page.setViewport({ width: 390, height: 844 });
  await page.click('#filter', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  expect(await eventually(page, () => document.documentElement.scrollWidth <= 390), 'the catalogue fits a phone\'s width');
  await page.screenshot({ path: path.join(outFolder, 'catalogue-390.png'), fullPage: true });
  await page.close();
}

// What a page of one book can reach: nothing of the shelf's origin.
async function hostilePage(browser, base) {
  const page = await browser.newPage();
  await page.goto(base + 'b/garden-linux/');
  expect(await eventually(page, () => new URLSearchParams(location.search).get('page') === 'index.html'),
    'the shell hears its sandboxed page');
  await page.evaluate(() => localStorage.setItem('shelf-secret', '42'));
  const frame = page.frames().find((each) => each.url().includes('/b/garden-linux/book/index.html'));
  expect(Boolean(frame), 'the page is in the shell\'s frame');
  if (!frame) return;
  const reached = await frame.evaluate(async () => {
    const attempt = async (how) => { try { return String(await how()); } catch (error) { return 'blocked'; } };
    const other = document.createElement('iframe');
    const loaded = new Promise((done) => other.addEventListener('load', done, { once: true }));
    other.src = '/b/garden-windows/';
    document.body.append(other);
    await loaded;
    return {
      origin: self.origin,
      own: await attempt(() => localStorage.length),
      shell: await attempt(() => parent.localStorage.getItem('shelf-secret')),
      shellPage: await attempt(() => parent.document.title),
      catalogue: await attempt(async () => (await fetch('/catalog.json')).text()),
      otherBook: await attempt(() => other.contentWindow.localStorage.getItem('shelf-secret')),
      otherBookPage: await attempt(() => other.contentWindow.document.title),
    };
  });
  expect(reached.origin === 'null', 'a book\'s page is an opaque origin', reached.origin);
  for (const name of ['own', 'shell', 'shellPage', 'catalogue', 'otherBook', 'otherBookPage'])
    expect(reached[name] === 'blocked', 'a page cannot reach ' + name, reached[name]);
  await page.close();
}

try {
  fs.mkdirSync(outFolder, { recursive: true });
  const base = await startShelf();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pw-shelf-profile-'));
  cleanups.push(() => fs.rmSync(profile, { recursive: true, force: true }));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  cleanups.push(() => browser.close().catch(() => {}));
  await catalogue(browser, base);
  await hostilePage(browser, base);
} catch (error) {
  expect(false, 'the shelf checks ran to their end', error.stack);
}
for (const cleanup of cleanups.reverse()) await cleanup();
process.exit(failures ? 1 : 0);
