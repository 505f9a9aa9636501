# Stand-in until the issue builder writes the real resources: the catalogue's data
# comes from src/resources/standin/.
file(GLOB CORVANTA_RESOURCE_DATA_SOURCES CONFIGURE_DEPENDS src/resources/standin/*.cpp)
add_library(corvanta_resource_data STATIC ${CORVANTA_RESOURCE_DATA_SOURCES})
target_include_directories(corvanta_resource_data PUBLIC src)
