# Copies the page's own files next to the built game, writes the big files' sizes into the
# page and stamps the service worker's cache version with a digest of every file it caches.
# Run with -DSOURCE=web -DOUT=build/web.
file(MAKE_DIRECTORY ${OUT}/icons)
file(GLOB icons ${SOURCE}/icons/*.png)
file(COPY ${SOURCE}/manifest.webmanifest DESTINATION ${OUT})

# The page knows the size of each big file, for its progress bar over a compressed transfer.
file(SIZE ${OUT}/game.wasm wasm_size)
file(SIZE ${OUT}/game.data data_size)
file(READ ${SOURCE}/index.html page)
string(REPLACE "/*SIZES*/{}" "{'game.wasm': ${wasm_size}, 'game.data': ${data_size}}" page "${page}")
file(WRITE ${OUT}/index.html.new "${page}")
# Written only when it changed, so the compressed copies (scripts/web.sh) are made only then.
file(COPY_FILE ${OUT}/index.html.new ${OUT}/index.html ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/index.html.new)
file(COPY ${icons} DESTINATION ${OUT}/icons)

file(READ ${SOURCE}/sw.js worker)
string(REGEX MATCH "const FILES = \\[[^]]*\\]" list "${worker}")
string(REGEX MATCHALL "'[^']+'" names "${list}")
set(digests "")
foreach(quoted ${names})
  string(REPLACE "'" "" name ${quoted})
  if(name STREQUAL "./")
    continue()
  endif()
  if(NOT EXISTS ${OUT}/${name})
    message(FATAL_ERROR "the service worker caches ${name}, which the page does not have")
  endif()
  file(SHA256 ${OUT}/${name} digest)
  string(APPEND digests "${digest}")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
file(WRITE ${OUT}/sw.js "${worker}")
