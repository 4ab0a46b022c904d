#pragma once

#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace Halvoren {

struct TokenRedirectOutcome {
    // Where the media is to be opened.
    std::string url;
    // False once a redirect left the origin the token was meant for.
    bool keepHeader = true;
};

// Walks the redirects of an https URL whose request carries the user's token, asking each hop
// itself over TLS (verified against the system's authorities and the given file), so that the
// token reaches only the URL's own scheme, host and port. At the first hop elsewhere the walk stops: that URL is opened without the
// token, and FFmpeg follows any further redirects itself. A hop that fails to answer ends the walk
// where it is; the open then reports the failure.
TokenRedirectOutcome ResolveTokenRedirects(const std::string& url, const std::string& header,
                                           const std::string& certificateAuthorityFile,
                                           const AVIOInterruptCB& interrupt);

// A redirect's target may keep the token when it is the same origin.
bool IsSameOrigin(const std::string& from, const std::string& to);

} // namespace Halvoren
