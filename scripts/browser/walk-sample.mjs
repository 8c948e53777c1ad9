// Walks the sample application in headless Chromium: both branches the region condition can
// pick, through both plug-in kinds, to the exit page, whose report request sends the browser to
// the published PDF; the PDF must list the sales of the chosen region only. Keeps a screenshot of
// every page and the PDFs.
//   node walk-sample.mjs BASEURL ARTIFACTFOLDER
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';

import { Checks, publishedReport, shot as shotIn } from './walk-common.mjs';

const [base, artifacts] = process.argv.slice(2);
if (!base || !artifacts) {
  console.error('usage: node walk-sample.mjs BASEURL ARTIFACTFOLDER');
  process.exit(2);
}
mkdirSync(artifacts, { recursive: true });

const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox'] });
const checks = new Checks();
const check = (condition, what) => checks.check(condition, what);
const shot = (page, name) => shotIn(page, artifacts, name);

// The sample database's sales, by region.
const sales = {
  East: ['Figs', 'Dates'],
  North: ['Apples', 'Pears', 'Cherries'],
  South: ['Quinces', 'Plums'],
  West: ['Grapes', 'Lemons'],
};

// Submits the exit page's report request and follows the browser to the PDF it is sent to.
async function report(page, label, name, region) {
  const text = await publishedReport(page, checks, {
    selector: '#report', origin: new URL(base).origin, artifacts, name: `${label}-5-report`,
  });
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
  check(false, error.message);
} finally {
  await browser.close();
}
console.log(checks.failures === 0 ? 'browser walk passed' : `browser walk: ${checks.failures} failure(s)`);
process.exit(checks.failures === 0 ? 0 : 1);
