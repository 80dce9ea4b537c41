// The catalogue's behaviour: the books filtered as the reader types, and
// Enter searching the pages of every book on the shelf.
'use strict';

const $ = (id) => document.getElementById(id);
const prefix = document.body.dataset.prefix || '';
const books = [...document.querySelectorAll('#books .book')];
let searchSerial = 0;

function filterBooks() {
  const words = $('filter').value.toLowerCase().split(/\s+/).filter(Boolean);
  let shown = 0;
  for (const book of books) {
    const match = words.every((word) => book.dataset.filter.includes(word));
    book.hidden = !match;
    if (match) shown += 1;
  }
  $('filterStatus').textContent = words.length ? shown + ' of ' + books.length + ' shown' : '';
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function bookAddress(bookId) {
  return prefix + '/b/' + encodeURIComponent(bookId) + '/';
}

function hitItem(hit, query) {
  const item = element('li');
  const link = element('a', '', hit.title || hit.path);
  link.href = bookAddress(hit.bookId) + '?page=' + encodeURIComponent(hit.path) + '&q=' + encodeURIComponent(query);
  item.append(link, ' ', element('span', 'book-name', hit.bookTitle));
  const snippet = element('div');
  for (const part of hit.snippet || []) snippet.append(part.mark ? element('mark', '', part.text) : part.text);
  item.append(snippet);
  return item;
}

async function searchPages(event) {
  event.preventDefault();
  const query = $('filter').value.trim();
  if (!query) return;
  const serial = ++searchSerial;
  $('hits').hidden = false;
  $('hitStatus').textContent = 'Searching…';
  let answer;
  try {
    answer = await (await fetch(prefix + '/search?q=' + encodeURIComponent(query))).json();
  } catch (error) {
    answer = { error: 'The shelf did not answer.', hits: [] };
  }
  if (serial !== searchSerial) return;
  $('hitList').replaceChildren(...answer.hits.map((hit) => hitItem(hit, query)));
  $('hitStatus').textContent = answer.error || (answer.hits.length ? answer.hits.length + (answer.hits.length === 1 ? ' page' : ' pages') + ' found' : 'No page holds these words.');
}

for (const icon of document.querySelectorAll('img.icon')) {
  icon.addEventListener('error', () => { icon.style.visibility = 'hidden'; }, { once: true });
}
$('filter').addEventListener('input', filterBooks);
$('searchForm').addEventListener('submit', searchPages);
