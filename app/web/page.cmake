# The page of the browser build, written once its two programs and the data
# are built: index.html, quivel-page.js and studio-page.js from app/web/,
# uPlot from the npm package that scripts/build-web.sh installs (pinned in
# app/web/package.json) into QUIVEL_UPLOT_DIR, and the page's file list and
# size table.
set(QUIVEL_PAGE_SOURCE ${PROJECT_SOURCE_DIR}/app/web)
set(QUIVEL_UPLOT_DIR ${PROJECT_BINARY_DIR}/npm/node_modules/uplot/dist CACHE PATH
    "uPlot's dist folder, from npm (scripts/build-web.sh installs it)")
set(QUIVEL_PAGE_OUTPUTS ${PROJECT_BINARY_DIR}/index.html ${PROJECT_BINARY_DIR}/quivel-page.js
                        ${PROJECT_BINARY_DIR}/studio-page.js ${PROJECT_BINARY_DIR}/uPlot.iife.min.js
                        ${PROJECT_BINARY_DIR}/uPlot.min.css ${PROJECT_BINARY_DIR}/page-files.txt
                        ${PROJECT_BINARY_DIR}/sizes.md)
add_custom_command(
  OUTPUT ${QUIVEL_PAGE_OUTPUTS}
  COMMAND python3 ${QUIVEL_PAGE_SOURCE}/make_page.py ${QUIVEL_PAGE_SOURCE} ${QUIVEL_UPLOT_DIR}
          ${PROJECT_BINARY_DIR}
  DEPENDS ${QUIVEL_PAGE_SOURCE}/index.html ${QUIVEL_PAGE_SOURCE}/quivel_page.js
          ${QUIVEL_PAGE_SOURCE}/studio_page.js ${QUIVEL_PAGE_SOURCE}/make_page.py
          ${QUIVEL_UPLOT_DIR}/uPlot.iife.min.js ${QUIVEL_UPLOT_DIR}/uPlot.min.css
          quivel quivel-studio quivel_data
  COMMENT "Writing the page and its size table")
add_custom_target(quivel_page ALL DEPENDS ${QUIVEL_PAGE_OUTPUTS})
