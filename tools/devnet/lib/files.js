'use strict';
const fs = require('fs');

// Readers poll for these files, so they must never see one half written.
function writeFileAtomic(file, text, mode = 0o644) {
  const tmp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, text, { mode });
  fs.chmodSync(tmp, mode);
  fs.renameSync(tmp, file);
}

function writeJsonAtomic(file, value, mode = 0o644) {
  writeFileAtomic(file, JSON.stringify(value, null, 2) + '\n', mode);
}

module.exports = { writeFileAtomic, writeJsonAtomic };
