// Lets the site run with the network gone once it has been visited: the
// service worker keeps this version's files. Registered after the load, so
// that what the page has just fetched is in the HTTP cache for the worker to
// take. Service workers need http(s); on file:// there is nothing to do.
'use strict';

if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  window.addEventListener('load', () => {
    // Without it the page works as before, online only.
    navigator.serviceWorker.register('service_worker.js').catch((problem) => {
      console.warn(`vorlant: no offline copy: ${problem}`);
    });
  });
}
