// What the web tests do on a program's page as a user would: start it,
// type, wait for its closing line, read what it wrote.
export const ClosingLine = ' CTRL-C per teminare il programma!!!\n';

// keys: strings to type, { press, ctrl } for a key and { click } for a
// button on the page.
export async function Type(b, keys) {
  for (const key of keys) {
    if (typeof key === 'string') await b.type(key);
    else if (key.click) await b.click(key.click);
    else await b.press(key.press, { ctrl: key.ctrl ?? false });
  }
}

export const Output = (b) => b.evaluate(() => window.vorlantPage.output());

// url: the site's folder, ending with '/'.
export async function StartProgram(b, url, program) {
  await b.goto(`${url}vorlant-${program}.html`);
  await b.waitFor(() => document.body.dataset.state === 'running' &&
    (window.vorlantPage.output().includes('lambda ') || document.querySelector('.window')), 10000);
  // Then shown, as a user first sees it.
  await b.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
}

// Until the closing line is shown, or the program has ended.
export async function WaitForClosingLine(b) {
  await b.waitFor(`() => window.vorlantPage.output().includes(${JSON.stringify(ClosingLine)}) ||
    document.body.dataset.state === 'ended'`, 20000);
}
