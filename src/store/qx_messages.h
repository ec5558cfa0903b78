// The store's fixed message texts (UTF-8).
#pragma once

namespace store::msg {

inline constexpr char kNameEmpty[] = "名称不能为空!";
inline constexpr char kNameInvalid[] = "名称不能包含 '=','.' !";
inline constexpr char kNameTooLong[] = "名称长度不能超过255字节!";
inline constexpr char kHeaderDamaged[] = "文件头读取错误,注册表文件损坏!";
inline constexpr char kRootKeyDamaged[] = "根键读取错误,注册表文件损坏!";
inline constexpr char kCloseKeyFirst[] = "请先关闭打开的主键!";
inline constexpr char kCloseStoreFirst[] = "请先关闭打开的注册文件!";
inline constexpr char kOpenStoreFirst[] = "请先打开注册表文件!";
inline constexpr char kOpenKeyFirst[] = "请先打开主键!";
inline constexpr char kKeysOnlyUnderRoot[] = "只能在根键下创建主键,无法存储其他数据!";
inline constexpr char kTypeMismatch[] = "数据类型不匹配!";
inline constexpr char kWrongPassword[] = "加密口令错误!";
// The cause of a store file that holds nothing, which counts as damaged.
inline constexpr char kEmptyFileCause[] = "the file is empty";
inline constexpr char kOpenFailedFormat[] = "打开文件不成功.错误码:%d ,错误信息:%s";

// Texts of the Open result codes, indexed by the code without its sign.
inline constexpr const char* kResultTexts[] = {"成功", "文件不存在", "创建文件不成功",
                                               "打开文件不成功", "口令不正确"};

// Messages of the mapped stream (raised as std::runtime_error).
inline constexpr char kOpenFileFormat[] = "打开文件: %s 出错!";
inline constexpr char kCreateMappingFailed[] = "创建映象失败!";
inline constexpr char kCreateViewFailed[] = "创建映象视图失败!";

}  // namespace store::msg
