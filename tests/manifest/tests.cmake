# The manifest tests build the product's values for the product origin (both platforms).
vantil_build_values(manifest_test_values ORIGIN "https://studio.vantil-cloud.dev/" VERSION "2.6.0")
vantil_test_program(manifest_test SOURCES "${manifest_test_values_SOURCE}")
