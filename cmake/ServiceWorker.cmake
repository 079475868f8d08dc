# Writes the site's service worker from kit/web/service_worker.js.in: the
# site's files, each with its SHA-256, and a version made from them all.
#   cmake -DSITE=DIR -DFILES=a,b,... -DTEMPLATE=FILE -DOUTPUT=FILE -P ServiceWorker.cmake
# The worker is rewritten only when it changes: an unchanged site keeps it,
# and browsers see no new version.
string(REPLACE "," ";" files "${FILES}")
set(SITE_FILES "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} sha256)
  string(APPEND SITE_FILES "  ['${file}', '${sha256}'],\n")
endforeach()
string(SHA256 version "${SITE_FILES}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
