// Appended to the Autolinker library when it is wrapped as a module for the program.
var Autolinker = module.exports;
var autolinker = new Autolinker({
    urls: { schemeMatches: true, ipV4Matches: true, tldMatches: false },
    email: false,
    phone: false,
    mention: false,
    hashtag: false,
    stripPrefix: false,
    stripTrailingSlash: false,
    newWindow: false,
    truncate: { length: 0, location: 'end' },
    className: ''
});

export function linkify(text) {
    return autolinker.link(text);
}
