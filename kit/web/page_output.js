// A library for the programs' loaders: what the program writes to standard
// output and standard error goes to the page's console a whole write at a
// time, as written (a prompt without a newline shows at once). The programs
// open no files, so no file system is built in. A listing is a write a
// line: the page copies each from the program's memory, with nothing made
// for it on the way.
mergeInto(LibraryManager.library, {
  fd_write: function (fd, iov, iovcnt, pnum) {
    let written = 0;
    for (let i = 0; i < iovcnt; i++) {
      const start = HEAPU32[(iov + i * 8) >> 2];
      const length = HEAPU32[(iov + i * 8 + 4) >> 2];
      if (length > 0) Module.page.write(fd, HEAPU8, start, length);
      written += length;
    }
    HEAPU32[pnum >> 2] = written;
    return 0;
  },
});
