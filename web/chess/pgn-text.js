// The bytes of a PGN file as text. PGN's own standard says Latin-1, and old files are; newer ones
// are UTF-8. A file that is valid UTF-8 is read so, any other as Latin-1, which every byte is, so
// that a name like Müller never turns into replacement characters.
export function decodePgn(bytes) {
  try {
    return { text: new TextDecoder('utf-8', { fatal: true, ignoreBOM: false }).decode(bytes), latin1: false };
  } catch {
    return { text: new TextDecoder('latin1').decode(bytes), latin1: true };
  }
}
