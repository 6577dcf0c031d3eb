#include "commands.h"

const char* UsageText() {
    return R"(mkdist: builds and checks Glyphwork Setup distributions.

Usage:
  mkdist pack --setup SETUP_EXE --out DIST_DIR [--disk-size BYTES]
             [--sign-cert CERT --sign-key KEY [--sign-pass-file FILE]] [--product DESCRIPTION]
             PRODUCT_DIR FILE...
      Packs FILE... of PRODUCT_DIR, in that order. The first FILE is the main executable
      (installed as Glyphwork.Exe); every further FILE becomes a catalogue entry. FILE
      names are bare names of at most 19 characters. The archive is cut into volumes of
      BYTES (default 1457664) named Glyphwor.001, Glyphwor.002, ... (at most 4), and
      SETUP_EXE is copied into DIST_DIR with the checksums and the catalogue appended
      (data an earlier pack appended to it is cut off first), and the copy's configuration
      block is given the volume count and the archive size (DiskCount, AssemblyTotalBytes).
      A SETUP_EXE without that block is refused; a signed SETUP_EXE loses its signature.
      With --sign-cert and --sign-key the packed setup program is signed last (Authenticode,
      SHA-256, by osslsigncode; --sign-pass-file holds the key's password): the signature
      follows the catalogue, and the setup program finds the catalogue in front of it.
      Only the Linux mkdist signs; with the Windows mkdist.exe, pack unsigned and sign the
      packed SETUP_EXE afterwards with any Authenticode tool, as the last change to it.
      With --product, DESCRIPTION (Key = value lines: docs/product-description.md) gives
      the product's names, version, licence, colours and logo; they are checked, then
      written into the packed SETUP_EXE and UnInstal.Exe, and the volumes and the main
      executable take its names (VolumeBase, MainExe).
  mkdist list SETUP_EXE
      Shows the catalogue: name, offset, size and where the setup program puts each file,
      the checksums recorded for the volumes, the catalogue and the decoded stream, and
      whether a signed SETUP_EXE's signature still matches it, and its signer.
  mkdist unpack [--setup NAME] [--ca-file FILE] DIST_DIR OUT_DIR
      Installs like the setup program, without Windows: joins the volumes, decodes them and
      splits the stream. The main executable becomes OUT_DIR/Glyphwork.Exe, help files
      (".HLP") go to OUT_DIR/Help (standing in for the Windows help folder), all other
      files to OUT_DIR; ".LIB" and ".DTP" files already in OUT_DIR are kept. Everything
      verify checks is checked first, a signature included (--ca-file as for verify): a
      damaged distribution, or a signed one whose signature fails, writes nothing. Each
      file is written under a temporary name and renamed into place (a symbolic link there
      is replaced, not followed).
  mkdist verify [--setup NAME] [--ca-file FILE] DIST_DIR
      Decodes the distribution and checks it is complete and matches its catalogue and
      checksums (size, CRC-32 and SHA-256 of every volume, of the catalogue and of the
      decoded stream). A signed setup program's signature is checked with osslsigncode:
      a signature that no longer matches the file is an error, and so is a signed setup
      program whose checksums have no SHA-256 digests (an earlier mkdist's: pack it again
      and sign it anew); the signer is shown, and the certificate chain is checked against
      FILE, or else the system's certificates (a chain that does not lead there is only a
      warning without --ca-file). The Windows
      mkdist.exe does not check signatures: it warns that it did not (with --ca-file, an
      error). Exit code 0 only when all is well.
  mkdist compress IN OUT
      Compresses a raw file into one LZH stream.
  mkdist decompress --size N IN OUT
      Decodes N bytes of a raw LZH stream (exactly N: a final match's overshoot is cut).

Without --setup, unpack and verify use the file in DIST_DIR that ends in a sound catalogue.
Files named like volumes past the distribution's count are not read; verify and unpack warn.
Exit code: 0 on success, 1 on any failure, 2 for a wrong command line.
)";
}
