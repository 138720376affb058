#!/bin/sh
# Stand-in for the main process. The first argument picks what it does.
case "$1" in
banner)
    # Banner lines mixed with other lines, each stream in one write.
    printf 'keep 1\nQtAV 1.13.0(Mar  3 2021, 12:00:00)\nMultimedia framework base on Qt and FFmpeg.\nDistributed under the terms of LGPLv2.1 or later.\nCopyright (C) 2012-2021 Some Author someone@example.org\nDonate: http://www.qtav.org/donate.html\nSource: https://github.com/someone/QtAV\nHome page: http://www.qtav.org\ncapi::version: 0.6.0\nkeep 2\n'
    printf 'QtAV 1.13.0(Mar  3 2021, 12:00:00)\nkeep err\n' >&2
    ;;
nul)
    printf 'ab\000cd\nlast'
    ;;
exit2)
    echo bye
    exit 2
    ;;
crash)
    echo dying
    kill -SEGV $$
    ;;
env)
    for a in "$@"; do echo "arg=$a"; done
    echo "ld=$LD_LIBRARY_PATH"
    echo "plugins=$QT_QPA_PLATFORM_PLUGIN_PATH"
    echo "other=$TAVO_FAKE_OTHER"
    echo "pwd=$(pwd)"
    ;;
esac
exit 0
