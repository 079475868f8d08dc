// The programs' names, as the build reads them from apps/programs (every
// line of lower-case letters alone): series, histogram, bifurcation.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const ProgramNames = fs.readFileSync(path.join(here, '../../apps/programs'), 'utf8')
  .split('\n').filter((line) => /^[a-z]+$/.test(line));
