#pragma once
// Pictures the website hosts: plain GETs below the website base, revalidated
// with the standard entity-tag and last-modified headers. A private picture
// needs the player's tokens, sent in the Cookie header as the pieces below,
// each written as its prefix, the value and the separator.
namespace protocol::pictures {

// Where the stand-in keeps its pictures, below a website base.
inline constexpr const char* kPicturesPathPrefix = "/pictures/";

inline constexpr const char* kCookieHeader = "Cookie";
inline constexpr const char* kIdentityTokenCookie = "pic_id_token=";
inline constexpr const char* kGuestTokenCookie = "pic_guest_access_token=";
inline constexpr const char* kUserIdCookie = "pic_user_id=";
inline constexpr const char* kCookieSeparator = "; ";

// Request headers as sent; answer headers as transports hand them over (lower case).
inline constexpr const char* kIfNoneMatchHeader = "If-None-Match";
inline constexpr const char* kIfModifiedSinceHeader = "If-Modified-Since";
inline constexpr const char* kETagHeader = "etag";
inline constexpr const char* kLastModifiedHeader = "last-modified";

// Refusals of a private picture.
inline constexpr const char* kCodePictureNeedsSignIn = "picture_needs_sign_in";
inline constexpr const char* kCodePictureNotYours = "picture_not_yours";

}  // namespace protocol::pictures
