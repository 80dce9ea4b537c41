// The browser checks' one bound and their wait on a condition, shared by
// reader.mjs and shelf.mjs.
export const bound = { timeout: 60000 };

// Whether `test` comes true in `where` (a page or frame) within the bound.
export async function eventually(where, test, ...args) {
  try {
    await where.waitForFunction(test, bound, ...args);
    return true;
  } catch (error) {
    return false;
  }
}
