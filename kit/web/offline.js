// Lets the site run with the network gone once it has been visited: the
// service worker keeps this version's files. Registered a second after the
// load: what the page has just fetched is then in the HTTP cache for the
// worker to take, and the registration and its check for a new version take
// neither the network nor the processor from the program's start. Service
// workers need http(s); on file:// there is nothing to do.
'use strict';

if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  const AfterLoadMs = 1000;
  window.addEventListener('load', () => setTimeout(() => {
    // Without it the page works as before, online only.
    navigator.serviceWorker.register('service_worker.js').catch((problem) => {
      console.warn(`vorlant: no offline copy: ${problem}`);
    });
  }, AfterLoadMs));
}
