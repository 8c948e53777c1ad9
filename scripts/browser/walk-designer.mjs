// Opens the launch page the designer wrote for its Run command in headless Chromium and walks the
// application it posts to the published PDF: the entry page, the page the developer inserted and
// the exit page, whose report request sends the browser on to the PDF. Checks the launch page's
// bytes first; keeps a screenshot of every page and the PDF.
//   node walk-designer.mjs RUNFILE ARTIFACTFOLDER
// RUNFILE holds name=value lines: launch (the page), model, report, appserver, repserver.
import { chromium } from 'playwright-core';
import { mkdirSync, readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

import { Checks, publishedReport, shot as shotIn } from './walk-common.mjs';

const [runFile, artifacts] = process.argv.slice(2);
if (!runFile || !artifacts) {
  console.error('usage: node walk-designer.mjs RUNFILE ARTIFACTFOLDER');
  process.exit(2);
}
mkdirSync(artifacts, { recursive: true });
const run = Object.fromEntries(
  readFileSync(runFile, 'utf8').split('\n').filter((line) => line.includes('=')).map((line) => {
    const at = line.indexOf('=');
    return [line.slice(0, at), line.slice(at + 1)];
  }));

const checks = new Checks();
const check = (condition, what) => checks.check(condition, what);

// The launch page: twelve lines, CR LF after the first eleven, the values as they were given.
const launch = readFileSync(run.launch).toString('latin1');
const lines = launch.split('\r\n');
check(lines.length === 12, `the launch page has twelve lines (${lines.length})`);
check(!/[^\r]\n|\r[^\n]|\r$/.test(launch) && !launch.endsWith('\n'), 'its lines end with CR LF, the last one with nothing');
check(lines[0] === `<html><head><title>Launching Fieldgate Application ${run.model}</title></head>`,
      `its title names the model (${lines[0]})`);
check(lines[1] === '<body onLoad="document.forms[0].submit();" bgcolor="#ffffcc">', 'it submits itself when loaded');
check(lines[2] === `<form action="${run.appserver}" method="POST">`, `it posts to the application server (${lines[2]})`);
check(lines[3] === '<input type="hidden" name="fgMode" value="Test">', 'it asks for test mode');
check(lines[4] === `<input type="hidden" name="fgApp" value="${run.model}">`, 'it carries the model file');
check(lines[5] === `<input type="hidden" name="fgFinal" value="${run.repserver}">`, 'it names the report server');
check(lines[6] === `<input type="hidden" name="fgpt_fgReport" value="${run.report}">`, 'it carries the report');
check(lines[9].startsWith('Please wait...&nbsp;'), 'its heading asks to wait');
check(lines[11] === '</body></html>', 'it ends the page');

const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox'] });
const launchUrl = pathToFileURL(run.launch).href;
const shot = (page, name) => shotIn(page, artifacts, `browser-${name}`);

// The page the server says the browser is on.
async function currentPage(page) {
  return page.$eval('input[name="fgcurpage"]', (field) => field.value).catch(() => '<none>');
}

async function submit(page) {
  await Promise.all([page.waitForNavigation(), page.click('input[type="submit"]')]);
}

try {
  // What the developer sees for a moment: the launch page before it submits itself.
  const still = await browser.newContext({ javaScriptEnabled: false });
  const waiting = await still.newPage();
  await waiting.goto(launchUrl);
  check((await waiting.title()) === `Launching Fieldgate Application ${run.model}`, 'the browser shows the title');
  await shot(waiting, '0-launch-page');
  await still.close();

  const page = await browser.newPage();
  page.setDefaultTimeout(15000);
  const entry = page.waitForURL((url) => url.href === run.appserver, { waitUntil: 'load' });
  await page.goto(launchUrl);
  await entry;
  check(await currentPage(page) === 'EntryPage', `the run starts on the entry page (${await currentPage(page)})`);
  await shot(page, '1-entry');
  await submit(page);
  check(await currentPage(page) === 'Details', `the entry page leads to the inserted page (${await currentPage(page)})`);
  await shot(page, '2-details');
  await submit(page);
  // The exit page's form goes to the report server.
  const action = await page.$eval('form', (form) => form.getAttribute('action')).catch(() => '<none>');
  check(action === run.repserver, `the inserted page leads to the exit page, which posts to the report server (${action})`);
  await shot(page, '3-exit');

  // The report goes to the host the designer's run posted to.
  const text = await publishedReport(page, checks, {
    selector: 'input[type="submit"]', origin: new URL(run.appserver).origin, artifacts, name: 'browser-4-report',
  });
  check(text.includes('Fieldgate sample: sales by region'), 'the report is the one the application names');
  // Without a script that filters them, every region's sales are in it.
  for (const product of ['Apples', 'Figs', 'Quinces', 'Grapes']) check(text.includes(product), `${product} is in the report`);
} catch (error) {
  check(false, error.message);
} finally {
  await browser.close();
}
console.log(checks.failures === 0 ? 'designer walk passed' : `designer walk: ${checks.failures} failure(s)`);
process.exit(checks.failures === 0 ? 0 : 1);
