/*
 * Builds one GLSL program from vertex and fragment source text and holds the program's GL name for
 * use, validation and deletion. Creation compiles both shaders, binds the attributes and then
 * links, in that order. The file-based path first reads both files whole and passes their bytes on
 * with explicit lengths. The member functions only forward to the GLSLShader_ free functions,
 * which work on the program field directly.
 */
#include "graphics/GLSLShader.h"

#include "framework/FileUtilities.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

// Returns the shader name without checking compile status. The text is handed over with an
// explicit length, so it need not be zero-terminated.
static GLuint compileShader(GLenum kind, const char* source, size_t length) {
    GLuint shader = glCreateShader(kind);
    // An empty text still needs a valid pointer; lengths beyond GLint cannot be given to GL.
    const GLchar* text = source != nullptr ? source : "";
    GLint textLength = source != nullptr && length <= INT_MAX ? static_cast<GLint>(length) : 0;
    glShaderSource(shader, 1, &text, &textLength);
    glCompileShader(shader);
    return shader;
}

GLSLShader::GLSLShader(const char* vertexSource, size_t vertexSourceLength, const char* fragmentSource,
                       size_t fragmentSourceLength, std::initializer_list<GLSLShaderAttribute> attributes) {
    program = glCreateProgram();
    GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource, vertexSourceLength);
    GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource, fragmentSourceLength);
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    // Binding only takes effect if it happens before glLinkProgram. A null name ends the list
    // early, so any attributes after it are ignored.
    for (const GLSLShaderAttribute& attribute : attributes) {
        if (attribute.name == nullptr) {
            break;
        }
        glBindAttribLocation(program, attribute.location, attribute.name);
    }
    glLinkProgram(program);
    // The program keeps the attached shaders alive; deleting them here frees them with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
}

GLSLShader::~GLSLShader() {
    if (program != 0) {
        glDeleteProgram(program);
    }
}

GLint GLSLShader::getUniformLocation(const char* uniformName) {
    return GLSLShader_getUniformLocation(*this, uniformName);
}

void GLSLShader::activate() {
    GLSLShader_activate(*this);
}

void GLSLShader::deactivate() {
    GLSLShader_deactivate(*this);
}

bool GLSLShader::validate() {
    return GLSLShader_validate(*this);
}

std::unique_ptr<GLSLShader> GLSLShader_create(const char* vertexSource, size_t vertexSourceLength,
                                              const char* fragmentSource, size_t fragmentSourceLength,
                                              std::initializer_list<GLSLShaderAttribute> attributes) {
    return std::make_unique<GLSLShader>(vertexSource, vertexSourceLength, fragmentSource,
                                        fragmentSourceLength, attributes);
}

std::unique_ptr<GLSLShader>
GLSLShader_createWithFiles(const char* vertexShaderPath, const char* fragmentShaderPath,
                           std::initializer_list<GLSLShaderAttribute> attributes) {
    // An unreadable file becomes an empty vector whose data() may be null, which compileShader
    // turns into empty text of length zero.
    std::vector<uint8_t> vertexSource = readFileSimple(vertexShaderPath).value_or(std::vector<uint8_t>());
    std::vector<uint8_t> fragmentSource = readFileSimple(fragmentShaderPath).value_or(std::vector<uint8_t>());
    return GLSLShader_create(reinterpret_cast<const char*>(vertexSource.data()), vertexSource.size(),
                             reinterpret_cast<const char*>(fragmentSource.data()), fragmentSource.size(),
                             attributes);
}

GLint GLSLShader_getUniformLocation(GLSLShader& shader, const char* uniformName) {
    return glGetUniformLocation(shader.program, uniformName);
}

void GLSLShader_activate(GLSLShader& shader) {
    glUseProgram(shader.program);
}

void GLSLShader_deactivate(GLSLShader&) {
    glUseProgram(0);
}

bool GLSLShader_validate(GLSLShader& shader) {
    glValidateProgram(shader.program);
    // Some drivers leave the log empty for a program that failed to link, so the status decides too.
    GLint validated = GL_FALSE;
    glGetProgramiv(shader.program, GL_VALIDATE_STATUS, &validated);
    GLint logLength = 0;
    glGetProgramiv(shader.program, GL_INFO_LOG_LENGTH, &logLength);
    // A zero log length means there is no log at all, so the answer rests on the validate status
    // alone.
    if (logLength <= 0) {
        return validated == GL_TRUE;
    }
    // The reported length counts the terminator. The extra zero keeps the buffer terminated even
    // if the driver fills all logLength bytes.
    std::vector<GLchar> log(static_cast<size_t>(logLength) + 1, '\0');
    glGetProgramInfoLog(shader.program, logLength, nullptr, log.data());
    if (log[0] != '\0') {
        std::fprintf(stderr, "Program validation log:\n%s\n", log.data());
    }
    // Any log, even one holding only its terminator (length 1), makes the result false whatever
    // the status. A log of just the terminator prints nothing.
    return false;
}
