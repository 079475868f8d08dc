// A library for the programs' loaders: what the program writes to standard
// output and standard error goes to the page's console a whole write at a
// time, as written (a prompt without a newline shows at once). The programs
// open no files, so no file system is built in. std::cout and std::cerr
// do not come this way: kit/web_output.cpp hands them over in one piece.
mergeInto(LibraryManager.library, {
  // Of what the fd_write it replaces needs, only the flush that its step at
  // exit calls (nothing is buffered there: this one writes at once). Left
  // as they are, newer emscriptens' list also names $printChar, internal to
  // their library, which they warn about in a library of one's own.
  fd_write__deps: ['$flush_NO_FILESYSTEM'],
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
