// A script without its comments, indentation and blank lines, for the page:
// a program page's engine has fewer bytes to take in before the program
// can start. Every line break between tokens stays, so what the code means
// is unchanged (automatic semicolons included); text written over several
// lines (template literals, continued strings) stays as it is. The script
// is read with acorn, as emscripten reads its own.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function Acorn() {
  try {
    return require('acorn');
  } catch {
    // Debian's, where NODE_PATH does not name it.
    return require('/usr/share/nodejs/acorn');
  }
}

const IsSpace = (character) => character === ' ' || character === '\t' || character === '\r';

export function LeanScript(source) {
  // Comments become blanks, keeping their line breaks, so that every
  // position stays where it was.
  const text = source.split('');
  const kept = new Uint8Array(source.length);
  Acorn().parse(source, {
    ecmaVersion: 'latest',
    sourceType: 'script',
    onComment: (block, body, start, end) => {
      for (let i = start; i < end; i++) if (text[i] !== '\n') text[i] = ' ';
    },
    onToken: (token) => {
      if (source.slice(token.start, token.end).includes('\n')) kept.fill(1, token.start, token.end);
    },
  });
  const lines = [];
  let start = 0;
  for (let end = 0; end <= text.length; end++) {
    if (end < text.length && text[end] !== '\n') continue;
    let from = start;
    let to = end;
    while (from < to && !kept[from] && IsSpace(text[from])) from++;
    while (to > from && !kept[to - 1] && IsSpace(text[to - 1])) to--;
    // A blank line inside a token written over lines is the token's own.
    if (from < to || kept[start] || (end < text.length && kept[end])) lines.push(text.slice(from, to).join(''));
    start = end + 1;
  }
  return `${lines.join('\n')}\n`;
}
