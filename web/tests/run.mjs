// Runs the page's tests (*.test.mjs beside this file) with node's test
// runner, after checking that chromium starts here: where it cannot (or
// playwright-core is not installed), says why and exits with 77, which
// ctest reports as skipped.
import { spawnSync } from 'node:child_process';
import path from 'node:path';

const kSkipped = 77;
const here = path.dirname(new URL(import.meta.url).pathname);

try {
  await import('playwright-core');
} catch {
  console.log('browser tests skipped: playwright-core is not installed (scripts/bootstrap installs it in web/)');
  process.exit(kSkipped);
}
const { launchChromium } = await import('./browser.mjs');
try {
  const browser = await launchChromium();
  await browser.close();
} catch (e) {
  console.log(`browser tests skipped: chromium cannot start: ${e.message.split('\n')[0]}`);
  process.exit(kSkipped);
}
const run = spawnSync(process.execPath, ['--test', here], { stdio: 'inherit' });
process.exit(run.status ?? 1);
