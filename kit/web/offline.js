// The site as a web app where it is served: its manifest linked, and the
// service worker that lets it run with the network gone once it has been
// visited, keeping this version's files. The worker is registered a second
// after the load: what the page has just fetched is then in the HTTP cache
// for the worker to take, and the registration and its check for a new
// version take neither the network nor the processor from the program's
// start. From the folder (file://) there is neither: an engine refuses to
// fetch the manifest from there, logging an error on every page.
'use strict';

if (/^https?:$/.test(location.protocol)) {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  if ('serviceWorker' in navigator) {
    const AfterLoadMs = 1000;
    window.addEventListener('load', () => setTimeout(() => {
      // Without it the page works as before, online only.
      navigator.serviceWorker.register('service_worker.js').catch((problem) => {
        console.warn(`vorlant: no offline copy: ${problem}`);
      });
    }, AfterLoadMs));
  }
}
