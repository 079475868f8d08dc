// kit/web/lean_script.mjs on the kinds of text it must not change: each
// case's script, lean, does what it did.
//   node --test tests/web/lean_script.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import vm from 'node:vm';
import { LeanScript } from '../../kit/web/lean_script.mjs';

const Run = (script) => vm.runInNewContext(script);

const Cases = [
  ['comments and indentation', '  // a note\n  const a = 1; /* an aside */\n\n    a + 1\n', 2],
  ['a template literal over lines', 'const t = `x\n    y\n\n  z`;\nt\n', 'x\n    y\n\n  z'],
  ['a string continued on a new line', "const s = 'a\\\n   b';\ns\n", 'a   b'],
  ['comment marks inside strings and a regular expression', "const u = 'http://x' + \"/* no */\";\n/\\/\\//.test(u + '//') && u\n", 'http://x/* no */'],
  ['a line break that ends a statement', "let x = 1\nlet y = x\n++x\ny + ',' + x\n", '1,2'],
  ['a comment between tokens', 'const v = 2/**/+/* */3;\nv\n', 5],
  ['a comment over lines that ends a statement', 'let w = 1 /* one\n */ w\n', 1],
];

for (const [name, script, result] of Cases) {
  test(name, () => {
    const lean = LeanScript(script);
    assert.deepEqual(Run(lean), result, lean);
    assert.ok(!/\/\/ a note|an aside|^\s+\S/m.test(lean.replace(/`[^`]*`|'(?:\\.|[^'\\])*'/gs, '')), lean);
  });
}
