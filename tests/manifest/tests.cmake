# The manifest tests build the product's values for the product origin (both platforms).
vantil_build_values(manifest_test_values ORIGIN "https://studio.vantil-cloud.dev/" VERSION "2.6.0")
if(TARGET manifest_test)
  target_sources(manifest_test PRIVATE "${manifest_test_values_SOURCE}")
endif()
