// What the browser walks share: their checks, their screenshots and the last step of a walk, the
// exit page's report request that sends the browser on to the published PDF.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const publishedPdf = /^(http:\/\/[^/]+)\/fgweb\/Fieldgate\/Temp\/fgReport[0-9a-f]{32}\.pdf$/;

// Failed checks are printed and counted; the walk goes on.
export class Checks {
  failures = 0;
  check(condition, what) {
    if (condition) return;
    console.error(`FAILED: ${what}`);
    this.failures += 1;
  }
}

export async function shot(page, artifacts, name) {
  await page.screenshot({ path: join(artifacts, `${name}.png`), fullPage: true });
}

// Clicks the exit page's report button (selector), follows the browser to the PDF on the server
// at origin, keeps its screenshot and the file (name.png, name.pdf in artifacts) and returns the
// PDF's text (pdftotext).
export async function publishedReport(page, checks, { selector, origin, artifacts, name }) {
  const sentToPdf = page.waitForRequest((request) => publishedPdf.test(request.url()));
  // Chromium shows the PDF or downloads it, depending on its build; either is fine here.
  page.on('download', () => {});
  await page.click(selector);
  const url = (await sentToPdf).url();
  checks.check(url.match(publishedPdf)[1] === origin, `${name}: the PDF is on the server that was walked (${url})`);
  await page.waitForURL(url).catch(() => {});
  checks.check(page.url() === url, `${name}: the browser is sent on to the PDF (at ${page.url()})`);
  // The viewer draws the document after the load: a moment for the screenshot to show it.
  await page.waitForTimeout(1500);
  await shot(page, artifacts, name);
  const response = await page.request.get(url);
  checks.check(response.ok(), `${name}: the PDF can be fetched (${response.status()})`);
  checks.check(response.headers()['content-type'] === 'application/pdf', `${name}: the report is served as a PDF`);
  const file = join(artifacts, `${name}.pdf`);
  writeFileSync(file, await response.body());
  let accepted = true;
  try {
    execFileSync('qpdf', ['--check', file], { stdio: 'ignore' });
  } catch {
    accepted = false;
  }
  checks.check(accepted, `${name}: qpdf accepts the PDF`);
  return execFileSync('pdftotext', ['-layout', file, '-']).toString();
}
