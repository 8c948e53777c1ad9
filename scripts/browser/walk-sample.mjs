// Walks the sample application in headless Chromium: both branches the region condition can
// pick, through both plug-in kinds, to the exit page, whose report request sends the browser to
// the published PDF; the PDF must list the sales of the chosen region only. Keeps a screenshot of
// every page and the PDFs.
//   node walk-sample.mjs BASEURL ARTIFACTFOLDER
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [base, artifacts] = process.argv.slice(2);
if (!base || !artifacts) {
  console.error('usage: node walk-sample.mjs BASEURL ARTIFACTFOLDER');
  process.exit(2);
}
mkdirSync(artifacts, { recursive: true });

const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox'] });
let failures = 0;

function check(condition, what) {
  if (condition) return;
  console.error(`FAILED: ${what}`);
  failures += 1;
}

async function shot(page, name) {
  await page.screenshot({ path: join(artifacts, `${name}.png`), fullPage: true });
}

// The sample database's sales, by region.
const sales = {
  East: ['Figs', 'Dates'],
  North: ['Apples', 'Pears', 'Cherries'],
  South: ['Quinces', 'Plums'],
  West: ['Grapes', 'Lemons'],
};
const publishedPdf = /^(http:\/\/[^/]+)\/fgweb\/Fieldgate\/Temp\/fgReport[0-9a-f]{32}\.pdf$/;

// Submits the exit page's report request and follows the browser to the PDF it is sent to.
async function report(page, label, name, region) {
  const sentToPdf = page.waitForRequest((request) => publishedPdf.test(request.url()));
  // Chromium shows the PDF or downloads it, depending on its build; either is fine here.
  page.on('download', () => {});
  await page.click('#report');
  const url = (await sentToPdf).url();
  check(url.match(publishedPdf)[1] === new URL(base).origin, `${label}: the PDF is on the server that was walked (${url})`);
  await page.waitForURL(url).catch(() => {});
  check(page.url() === url, `${label}: the browser is sent on to the PDF (at ${page.url()})`);
  // The viewer draws the document after the load: a moment for the screenshot to show it.
  await page.waitForTimeout(1500);
  await shot(page, `${label}-5-report`);
  const response = await page.request.get(url);
  check(response.ok(), `${label}: the PDF can be fetched (${response.status()})`);
  check(response.headers()['content-type'] === 'application/pdf', `${label}: the report is served as a PDF`);
  const file = join(artifacts, `${label}-5-report.pdf`);
  writeFileSync(file, await response.body());
  let checked = true;
  try {
    execFileSync('qpdf', ['--check', file], { stdio: 'ignore' });
  } catch {
    checked = false;
  }
  check(checked, `${label}: qpdf accepts the PDF`);
  const text = execFileSync('pdftotext', ['-layout', file, '-']).toString();
  check(text.includes(`Prepared for: ${name}`), `${label}: the report names the user`);
  for (const [other, products] of Object.entries(sales)) {
    for (const product of products) {
      const shown = text.includes(product);
      check(shown === (other === region), `${label}: ${product} (${other}) is ${shown ? '' : 'not '}in the report`);
    }
  }
}

// Submits the page's form and waits for the page that answers.
async function next(page) {
  await Promise.all([page.waitForNavigation(), page.click('#next')]);
}

async function walk(startLink, name, region, branch) {
  const label = `${startLink}-${region}`;
  const page = await browser.newPage();
  page.setDefaultTimeout(15000);
  await page.context().addCookies([{ name: 'theme', value: 'dark', url: base }]);
  await page.goto(base);
  await shot(page, `${label}-0-start-page`);
  await page.click(`#${startLink}`);
  await page.waitForSelector('#name');
  await page.fill('#name', name);
  await shot(page, `${label}-1-entry`);
  await next(page);
  await page.waitForSelector('#region');
  check((await page.textContent('#branch')) === `Where do you sell, ${name}?`, `${label}: the name reaches the next page`);
  const regions = await page.$$eval('#region option', (options) => options.map((o) => o.value));
  check(JSON.stringify(regions) === JSON.stringify(['East', 'North', 'South', 'West']),
        `${label}: the regions come from the database (${regions})`);
  await page.selectOption('#region', region);
  await shot(page, `${label}-2-regions`);
  await next(page);
  const heading = await page.textContent('#branch');
  check(heading === branch, `${label}: the condition picks ${branch} (got ${heading})`);
  check((await page.textContent('#who')) === name, `${label}: the name is carried to the next page`);
  check((await page.textContent('#theme')) === 'dark', `${label}: the browser's cookie reaches the page`);
  await shot(page, `${label}-3-${branch.toLowerCase()}`);
  await next(page);
  await page.waitForSelector('#report');
  check((await page.textContent('#branch')) === 'Thank you', `${label}: the exit page is reached`);
  await shot(page, `${label}-4-exit`);
  await report(page, label, name, region);
  await page.close();
}

try {
  await walk('start', 'Ann Lee', 'North', 'North');
  await walk('start', 'Bo', 'South', 'Elsewhere');
  await walk('start-nsapi', 'Cy', 'North', 'North');
  await walk('start-nsapi', 'Di', 'West', 'Elsewhere');
} catch (error) {
  console.error(`FAILED: ${error.message}`);
  failures += 1;
} finally {
  await browser.close();
}
console.log(failures === 0 ? 'browser walk passed' : `browser walk: ${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
