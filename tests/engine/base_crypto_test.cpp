/*
 * Checks the crypto helpers against published answers and against each other. AES, hashes, HMAC
 * and PBKDF2 are compared as hex text, so HexEncode and HexDecode underlie most results and have
 * tests of their own. Errors surface in two ways: HexDecode gives an empty optional, while the
 * ciphers, PBKDF2 and Base64Decode throw CryptoError. The AES tests share one constant key and IV,
 * and a test that needs a variant changes a copy.
 */
#include "engine/base/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng::crypto {
namespace {

// value() throws on malformed hex, so a mistyped constant fails at once instead of feeding an
// empty string to a test.
std::string FromHex(std::string_view hex) { return HexDecode(hex).value(); }

// 64 hex digits give the 32 bytes of an AES-256 key; the IV below is one 16-byte block.
const std::string kNistKey = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kNistIv = FromHex("000102030405060708090a0b0c0d0e0f");

TEST(CryptoAes, NistCbcVectorsMatchTheLeadingBlocks) {
  std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  std::string expected =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
  std::string cipher = AesCbcEncrypt(kNistKey, kNistIv, plain);
  // The 64 plain bytes fill four blocks exactly, so padding adds a fifth: (64 / 16 + 1) * 16 = 80.
  // The published vector has no padding, hence only the first 64 bytes are compared.
  ASSERT_EQ(cipher.size(), 80u);  // a whole block of padding follows
  EXPECT_EQ(HexEncode(cipher.substr(0, 64)), expected);
  EXPECT_EQ(AesCbcDecrypt(kNistKey, kNistIv, cipher), plain);
}

TEST(CryptoAes, PaddingRoundTripsEveryLengthAroundABlock) {
  // Lengths on both sides of a block border: 0 and 15 give 16 bytes, 16 and 17 give 32, 100 gives
  // 112.
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 100u}) {
    std::string plain(n, '\0');
    // Varied bytes, starting with a zero byte, would expose code that stops at a NUL or loses high
    // bits.
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 7);
    std::string cipher = AesCbcEncrypt(kNistKey, kNistIv, plain);
    EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16) << n;
    EXPECT_EQ(AesCbcDecrypt(kNistKey, kNistIv, cipher), plain) << n;
  }
}

TEST(CryptoAes, WrongKeyOrDamagedTextNeverYieldsThePlainText) {
  const std::string plain = "sheep data that must stay private";
  std::string cipher = AesCbcEncrypt(kNistKey, kNistIv, plain);
  std::string otherKey = kNistKey;
  otherKey[0] ^= 1;
  std::string damaged = cipher;
  // The 33 plain bytes leave 1 byte of text and 15 of padding in the last block. Changing any byte
  // of that cipher block scrambles the whole block on decryption, padding included.
  damaged.back() ^= 0x55;
  for (const auto& [key, text] : {std::pair{otherKey, cipher}, std::pair{kNistKey, damaged}}) {
    // Scrambled padding can still look valid by chance, so both a throw and a different text pass.
    // CBC padding is no integrity check, and callers can't rely on the exception.
    try {
      EXPECT_NE(AesCbcDecrypt(key, kNistIv, text), plain);
    } catch (const CryptoError&) {
      // bad padding: the usual outcome
    }
  }
}

TEST(CryptoAes, BadSizesThrow) {
  // A valid cipher text, so that each decrypt call below has just one thing wrong with it.
  std::string cipher = AesCbcEncrypt(kNistKey, kNistIv, "x");
  EXPECT_THROW(AesCbcEncrypt(kNistKey.substr(0, 31), kNistIv, "x"), CryptoError);
  EXPECT_THROW(AesCbcEncrypt(kNistKey, kNistIv.substr(0, 15), "x"), CryptoError);
  // 16 bytes would be a proper AES-128 key, but only the 32-byte size is accepted here.
  EXPECT_THROW(AesCbcDecrypt(kNistKey.substr(0, 16), kNistIv, cipher), CryptoError);
  EXPECT_THROW(AesCbcDecrypt(kNistKey, kNistIv, cipher.substr(0, 15)), CryptoError);
  // Even an empty plain text encrypts to 16 bytes, so empty input can't be a real cipher text.
  EXPECT_THROW(AesCbcDecrypt(kNistKey, kNistIv, ""), CryptoError);
}

TEST(CryptoHash, KnownDigests) {
  EXPECT_EQ(HexEncode(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(HexEncode(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(HexEncode(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The explicit length 3 keeps the NUL and the "b" in the string; a hash that stopped at the NUL
  // would make both sides equal.
  EXPECT_NE(Sha256(std::string("a\0b", 3)), Sha256("a"));
}

TEST(CryptoHash, HmacKnownAnswers) {
  const std::string jefe = "Jefe", what = "what do ya want for nothing?";
  EXPECT_EQ(HexEncode(HmacSha1(jefe, what)), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(HexEncode(HmacSha256(jefe, what)), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(HexEncode(HmacSha512(jefe, what)),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
            "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
  // A key longer than the block is hashed first.
  EXPECT_EQ(HexEncode(HmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  // An empty key is a valid key, not "reuse the previous one".
  EXPECT_EQ(HexEncode(HmacSha256("", "")), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(CryptoKdf, Pbkdf2KnownAnswers) {
  struct Case {
    // std::string rather than const char*, because one case has NUL bytes inside password and
    // salt.
    std::string password, salt;
    int iterations, length;
    std::string hex;
  };
  // A SHA-1 block yields 20 bytes, so the 25-byte case needs a second block cut to 5 bytes, and
  // the 16-byte case cuts the first.
  const std::vector<Case> sha1 = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : sha1)
    EXPECT_EQ(HexEncode(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length)), c.hex) << c.iterations;
  EXPECT_EQ(HexEncode(Pbkdf2HmacSha256("password", "salt", 1, 32)),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  EXPECT_EQ(HexEncode(Pbkdf2HmacSha256("password", "salt", 4096, 32)),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
  // Length zero is a valid request with an empty result, unlike zero iterations or a negative
  // length.
  EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", 1, 0), "");
  EXPECT_THROW(Pbkdf2HmacSha256("password", "salt", 0, 32), CryptoError);
  EXPECT_THROW(Pbkdf2HmacSha1("password", "salt", 1, -1), CryptoError);
}

TEST(CryptoBase64, RfcVectorsRoundTrip) {
  // The last case covers both special characters of the standard alphabet, "/" and "+".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
  // 200 bytes become 268 characters, long enough to show an encoder that wraps its lines.
  std::string longInput(200, 'x');
  std::string encoded = Base64Encode(longInput);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
  EXPECT_EQ(Base64Decode(encoded), longInput);
}

TEST(CryptoBase64, MalformedTextThrows) {
  // Decoding is strict: missing or surplus padding, white space, text after the padding and the
  // URL-safe "-" and "_" are refused, not skipped.
  for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zm9v\n", "Zm 9v", " Zm9v", "Zg==Zg==", "=Zg=", "Zm9!",
                          "Zm9v-_==", "Zg=a"}) {
    EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
  }
}

TEST(CryptoHex, LowerCaseAndBinarySafe) {
  EXPECT_EQ(HexEncode(std::string("\x00\xff\x10\xab", 4)), "00ff10ab");
  EXPECT_EQ(HexEncode(""), "");
}

TEST(CryptoHex, DecodeTakesEitherCaseAndRefusesWhatIsNoHex) {
  // An empty string is valid hex; the optional holds a value, which differs from the empty
  // optional for bad text.
  EXPECT_EQ(HexDecode(""), std::string());
  EXPECT_EQ(HexDecode("00ff7F80"), std::string("\x00\xff\x7f\x80", 4));
  EXPECT_EQ(HexDecode(HexEncode(std::string("\x00\x01\xfe", 3))), std::string("\x00\x01\xfe", 3));
  for (const char* bad : {"abc", "0g", "zz", " 0", "0x00", "-1"}) EXPECT_FALSE(HexDecode(bad)) << bad;
}

TEST(CryptoRandom, OpenSslBytesOfTheLengthAsked) {
  EXPECT_EQ(RandomBytes(0), "");
  std::string a = RandomBytes(32), b = RandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // Two equal 32-byte draws have a chance of 1 in 2^256, so this won't fail by accident.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace eng::crypto
