// The pages' Content-Security-Policy, in each engine of VORLANT_ENGINES
// (all three unless set): on the index and on each program's page, served,
// a <base> put into the page changes no address (base-uri 'none') and a
// form sends nothing (form-action 'none'), each refusal reported as a
// violation of its directive.
//   node --test tests/web/page_policy.test.mjs   (after the web build)
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Engines, OpenBrowser } from './browsers.mjs';
import { ProgramNames } from './program_names.mjs';
import { ServeSiteForTests } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VORLANT_SITE ?? path.join(here, '../../build-web/site');
const engines = (process.env.VORLANT_ENGINES ?? Engines.join(',')).split(/[\s,]+/).filter(Boolean);
const Pages = ['index.html', ...ProgramNames.map((program) => `vorlant-${program}.html`)];

// In the page: what a <base> elsewhere and a form sent to the site itself
// do, with the directives of the violations reported meanwhile.
const TryBaseAndForm = async () => {
  const violations = [];
  document.addEventListener('securitypolicyviolation', (event) => violations.push(event.effectiveDirective));
  const base = document.createElement('base');
  base.href = 'http://elsewhere.invalid/';
  document.head.append(base);
  const link = document.createElement('a');
  link.href = 'page';
  const linked = link.href;
  base.remove();
  // Sent into a frame of its own, a form the policy lets through leaves
  // the page as it is, and the test goes on to say so.
  const sink = document.createElement('iframe');
  sink.name = 'sink';
  document.body.append(sink);
  const form = document.createElement('form');
  form.method = 'get';
  form.action = 'index.html';
  form.target = 'sink';
  document.body.append(form);
  // Firefox also throws where the policy refuses it.
  try {
    form.submit();
  } catch {
    // The violation is reported all the same.
  }
  const Reported = (directive) => violations.includes(directive);
  for (let wait = 0; wait < 40 && !(Reported('base-uri') && Reported('form-action')); wait++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const sent = sink.contentWindow.location.href !== 'about:blank';
  form.remove();
  sink.remove();
  return { linked, sent, violations: [...new Set(violations)].sort() };
};

const server = ServeSiteForTests(site);

for (const engine of engines) {
  describe(`${engine}, the pages' policy`, { timeout: 300000 }, () => {
    let b;
    before(async () => {
      b = await OpenBrowser(engine, { width: 1024, height: 768, deviceScaleFactor: 1 });
    });
    after(async () => {
      await b?.close();
    });

    for (const page of Pages) {
      it(`${page} takes no <base> and sends no form`, async () => {
        await b.goto(server.url + page);
        assert.deepEqual(await b.evaluate(TryBaseAndForm),
          { linked: `${server.url}page`, sent: false, violations: ['base-uri', 'form-action'] });
      });
    }
  });
}
