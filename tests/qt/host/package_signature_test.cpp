/*
 * Checks minisign verification against signatures made on the spot, so no fixed keys or files are
 * needed. A table changes one part of a good signature, package or key at a time and expects the
 * verdict for that part. Further tests cover parsing of the public key setting and verification
 * without a key. The last one exchanges files with the real minisign tool in both directions, and
 * is skipped where the tool is not installed.
 */
#include "host/qt/package_signature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

#include "qt/host/minisign_test_support.h"

namespace varno {
namespace {

using test::MinisignKeyPair;

// `signature` with its line `index` (0-based) replaced.
std::string withLine(const std::string& signature, int index, const std::string& line) {
  // Copies line by line and writes a newline after each, so the input must end in a newline, as
  // the output of sign() does. An index past the last line changes nothing.
  std::string result;
  int current = 0;
  std::size_t start = 0;
  while (start < signature.size()) {
    const std::size_t end = signature.find('\n', start);
    result += (current == index ? line : signature.substr(start, end - start)) + "\n";
    start = end + 1;
    ++current;
  }
  return result;
}

std::string lineOf(const std::string& signature, int index) {
  // Each pass moves just past the next newline, so index 0 starts at the beginning. The line comes
  // back without its newline.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = signature.find('\n', start) + 1;
  return signature.substr(start, signature.find('\n', start) - start);
}

TEST(PackageSignature, VerdictTable) {
  const MinisignKeyPair signer = MinisignKeyPair::generate();
  const MinisignKeyPair other = MinisignKeyPair::generate();
  MinisignKeyPair sameIdOtherKey = MinisignKeyPair::generate();
  // With the ids equal, the mismatch can't be found by id, and only the signature check itself can
  // reject this key.
  sameIdOtherKey.keyId = signer.keyId;
  const auto key = parse_minisign_public_key_setting(signer.publicKeySetting());
  ASSERT_TRUE(key);

  const std::string package = "!<arch>\ndebian-binary   package bytes \x01\x02\x03";
  // Same length, with only the last byte changed from 3 to 4.
  const std::string tampered = package.substr(0, package.size() - 1) + "\x04";
  const std::string hashed = signer.sign(package, true);
  const std::string plain = signer.sign(package, false);
  std::string crlf;
  for (char c : hashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    SignatureCheck expected;
  };
  const Case cases[] = {
      {"prehashed (ED)", package, hashed, SignatureCheck::Valid},
      {"plain (Ed)", package, plain, SignatureCheck::Valid},
      {"Windows line ends", package, crlf, SignatureCheck::Valid},
      {"empty file", "", signer.sign("", true), SignatureCheck::Valid},
      {"tampered file, ED", tampered, hashed, SignatureCheck::BadSignature},
      {"tampered file, Ed", tampered, plain, SignatureCheck::BadSignature},
      {"file cut short", package.substr(1), hashed, SignatureCheck::BadSignature},
      {"tampered trusted comment", package, withLine(hashed, 2, "trusted comment: timestamp:1\tfile:other"),
       SignatureCheck::BadTrustedComment},
      {"global signature of another comment", package,
       withLine(hashed, 3, lineOf(signer.sign(package, true, "other"), 3)), SignatureCheck::BadTrustedComment},
      {"another key", package, other.sign(package, true), SignatureCheck::KeyMismatch},
      {"another key with the same id", package, sameIdOtherKey.sign(package, true), SignatureCheck::BadSignature},
      {"algorithm switched to Ed", package,
       withLine(hashed, 1, lineOf(plain, 1).substr(0, 2) + lineOf(hashed, 1).substr(2)), SignatureCheck::BadSignature},
      {"three lines", package, hashed.substr(0, hashed.rfind('\n', hashed.size() - 2) + 1),
       SignatureCheck::BadSignatureFile},
      {"signature line not base64", package, withLine(hashed, 1, "not base64!"), SignatureCheck::BadSignatureFile},
      {"unknown algorithm", package, withLine(hashed, 1, "RXg" + lineOf(hashed, 1).substr(3)),
       SignatureCheck::BadSignatureFile},
      {"no trusted comment line", package, withLine(hashed, 2, "comment: x"), SignatureCheck::BadSignatureFile},
      {"empty signature file", package, "", SignatureCheck::BadSignatureFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second verification runs only when the check fails, to put the verdict's text in the
    // message.
    EXPECT_EQ(verify_minisign(c.data, c.signature, key), c.expected) << describe(verify_minisign(c.data, c.signature, key));
  }

  // Fed in pieces, the verdict is the same.
  for (const std::string& signature : {hashed, plain}) {
    // Key and signature are given up front, and the verdict is asked for after the last byte. One
    // byte per update is the finest split.
    MinisignVerifier verifier(key, signature);
    for (char c : package) verifier.update(&c, 1);
    EXPECT_EQ(verifier.finish(), SignatureCheck::Valid);
  }
}

TEST(PackageSignature, PublicKeySettingMustBeAWholeKeyFile) {
  const MinisignKeyPair signer = MinisignKeyPair::generate();
  const auto key = parse_minisign_public_key_setting(signer.publicKeySetting());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->keyId, signer.keyId);
  EXPECT_EQ(std::vector<std::uint8_t>(key->key.begin(), key->key.end()),
            std::vector<std::uint8_t>(signer.publicKey.begin(), signer.publicKey.end()));
  const std::string file = signer.publicKeyFile();
  // The key file without its comment line, which must not pass as a setting even though the key in
  // it is good.
  const std::string keyLine = file.substr(file.find('\n') + 1);
  // In turn: nothing, text that is not base64, the key line alone, a 26-byte file whose key line
  // holds 3 bytes instead of 42, and a good setting with one character too many.
  for (const std::string& setting :
       {std::string(), std::string("not base64"), test::base64(keyLine.data(), keyLine.size()),
        test::base64("untrusted comment: x\nAAAA\n", 26), signer.publicKeySetting() + "x"}) {
    SCOPED_TRACE(setting);
    EXPECT_FALSE(parse_minisign_public_key_setting(setting));
  }
  // Without a key nothing verifies.
  EXPECT_EQ(verify_minisign("data", signer.sign("data"), std::nullopt), SignatureCheck::BadKey);
}

// The files of the minisign tool and ours are the same format, both ways.
TEST(PackageSignature, AgreesWithTheMinisignTool) {
  const QString minisign = QStandardPaths::findExecutable("minisign");
  if (minisign.isEmpty()) GTEST_SKIP() << "the minisign tool is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString secret = dir.filePath("test.key");
  const QString pub = dir.filePath("test.pub");
  const QString data = dir.filePath("package.deb");
  const std::string package = "package bytes made by the test";
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this lambda, not the
  // test. The file is closed, and so flushed, when it goes out of scope, before the tool reads it.
  auto write = [](const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  };
  // A file that can't be opened reads as empty, which then fails the checks on its content.
  auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  };
  auto run = [&](const QStringList& arguments) {
    QProcess process;
    process.start(minisign, arguments);
    // Gives the tool end of input, so that it can't sit waiting for an answer to a prompt.
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  };
  write(data, package);

  // -G makes a key pair and -W leaves the secret key without a password, so that signing asks for
  // none.
  ASSERT_TRUE(run({"-G", "-W", "-p", pub, "-s", secret}));
  const std::string keyFile = read(pub);
  const std::string setting = test::base64(keyFile.data(), keyFile.size());
  // 152 base64 characters stand for 112 to 114 bytes, 57 of them the key line with its newline.
  EXPECT_EQ(setting.size(), 152u);  // the length of the build setting for a key of the tool
  const auto key = parse_minisign_public_key_setting(setting);
  ASSERT_TRUE(key);
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const QString signature = dir.filePath(legacy ? "legacy.minisig" : "hashed.minisig");
    QStringList arguments{"-S", "-s", secret, "-m", data, "-x", signature, "-t", "varno test"};
    // -l asks the tool for the plain Ed form, so both algorithms are covered.
    if (legacy) arguments << "-l";
    ASSERT_TRUE(run(arguments));
    EXPECT_EQ(verify_minisign(package, read(signature), key), SignatureCheck::Valid);
    EXPECT_EQ(verify_minisign(package + "x", read(signature), key), SignatureCheck::BadSignature);
  }

  // The other direction: the tool must accept our key file and both of our signature forms. The
  // package file on disk is still the one written above, since the extra byte was added only in
  // memory.
  const MinisignKeyPair ours = MinisignKeyPair::generate();
  write(dir.filePath("ours.pub"), ours.publicKeyFile());
  for (const bool prehashed : {true, false}) {
    write(dir.filePath("ours.minisig"), ours.sign(package, prehashed));
    EXPECT_TRUE(run({"-V", "-p", dir.filePath("ours.pub"), "-x", dir.filePath("ours.minisig"), "-m", data}));
  }
}

}  // namespace
}  // namespace varno
